// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/design_request.h"

#include <string_view>

namespace {

const std::string *RectifierText(const Design &d, std::string_view key) {
    const DesignRectifierTexts &t = d.rectifier;
    if (key == "U")
        return &t.U;
    if (key == "F")
        return &t.F;
    if (key == "E")
        return &t.E;
    if (key == "A")
        return &t.A;
    if (key == "P")
        return &t.P;
    if (key == "Q")
        return &t.Q;
    return nullptr;
}

const std::string *StabilizerText(const Design &d, std::string_view key) {
    const DesignStabilizerTexts &t = d.stabilizer;
    if (key == "E2")
        return &t.E2;
    if (key == "E1")
        return &t.E1;
    if (key == "F")
        return &t.F;
    if (key == "UP")
        return &t.UP;
    if (key == "YM")
        return &t.YM;
    if (key == "Y0")
        return &t.Y0;
    if (key == "A")
        return &t.A;
    return nullptr;
}

} // namespace

Request DesignRequest(const Design &design, Calculation c) {
    Request request = DefaultRequest(c);
    const std::span<const Field> fields = Fields(c);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string *text = c == Calculation::Stabilizer
                                      ? StabilizerText(design, fields[i].key)
                                      : RectifierText(design, fields[i].key);
        if (text)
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
