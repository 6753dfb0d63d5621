// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculation/report.h"

#include "report/report_line.h"

namespace {

constexpr std::string_view kInputsHeading =
    "\r\n\r\n\r\n ИСХОДНЫЕ ДАННЫЕ\r\n ---------------\r\n\r\n";
constexpr std::string_view kResultsHeading =
    "\r\n\r\n РЕЗУЛЬТАТЫ РАСЧЁТА\r\n ------------------\r\n";

std::string FooterLabel(std::string_view label) {
    return PadRight(label, 16);
}

} // namespace

std::string RectifierTitle(RectifierKind page, bool inductiveReaction) {
    switch (page) {
    case RectifierKind::Inductive:
        return "ИНДУКТИВНОЙ НАГРУЗКОЙ";
    case RectifierKind::Capacitive:
        return "ЕМКОСТНОЙ НАГРУЗКОЙ";
    case RectifierKind::RectForm:
        break;
    }
    std::string title = inductiveReaction ? "ИНДУКТИВНОЙ НАГРУЗКОЙ" : "ЕМКОСТНОЙ НАГРУЗКОЙ";
    title += ",\r\n питаемый напряжением прямоугольной формы";
    return title;
}

std::string RectifierHeader(std::string_view title, std::string_view scheme,
                            const RectifierEcho &echo) {
    std::string text = " ВЫПРЯМИТЕЛЬ С ";
    text += title;
    text += "\r\n\r\n Схема: ";
    text += scheme;
    text += kInputsHeading;
    text += ReportLine("Напряжение сети питания, В", echo.U, 0);
    text += ReportLineWhole("Частота напряжения питания, Гц", echo.F);
    if (const int *whole = std::get_if<int>(&echo.E))
        text += ReportLineWhole("Выпрямленное напряжение, В", *whole);
    else
        text += ReportLine("Выпрямленное напряжение, В", std::get<double>(echo.E), 2);
    text += ReportLine("Выпрямленный ток, А", echo.A, 2);
    text += ReportLine("Коэффициент пульсаций", echo.P, 2);
    if (echo.Q)
        text += ReportLine("Скважность", *echo.Q, 2);
    text += kResultsHeading;
    return text;
}

std::string StabilizerHeader(std::string_view upperType, const StabilizerEcho &echo) {
    std::string text = " ";
    text += upperType;
    text += " СТАБИЛИЗАТОР НАПРЯЖЕНИЯ";
    text += kInputsHeading;
    text += ReportLine("Входное напряжение, В", echo.E2, 0);
    text += ReportLine("Выходное напряжение, В", echo.E1, 0);
    text += ReportLineWhole("Рабочая частота, кГц", echo.F);
    text += ReportLine("Напряжение пульсаций, В", echo.UP, 2);
    text += ReportLine("Минимальный ток нагрузки, А", echo.YM, 2);
    text += ReportLine("Номинальный ток нагрузки, А", echo.Y0, 2);
    text += ReportLine("Коэф. пульсаций входного напряжения", echo.A, 2);
    text += kResultsHeading;
    return text;
}

std::string ReportFooter(std::string_view customer, std::string_view developer,
                         std::string_view date) {
    std::string text = "\r\n -----------------------------------------------------\r\n";
    text += FooterLabel("  Заказ:");
    text += customer;
    text += "\r\n";
    text += FooterLabel("  Разработчик:");
    text += developer;
    text += "\r\n";
    text += FooterLabel("  Дата:");
    text += date;
    return text;
}
