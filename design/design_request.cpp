// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/design_request.h"

Request DesignRequest(const Design &design, Calculation c) {
    Request request = DefaultRequest(c);
    const std::span<const Field> fields = Fields(c);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (const std::string *text = DesignText(design, c, fields[i].key))
            request.texts[i] = *text;
    }
    switch (c) {
    case Calculation::Inductive:
        request.scheme = design.inductiveScheme;
        break;
    case Calculation::Capacitive:
        request.scheme = design.capacitiveScheme;
        break;
    case Calculation::RectForm:
        request.reaction = design.reaction;
        request.scheme = design.rectFormScheme;
        break;
    case Calculation::Stabilizer:
        request.type = static_cast<StabilizerType>(design.stabilizerType);
        break;
    }
    return request;
}
