// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Mainform.h"

#include "calculation/report.h"
#include "design/design.h"
#include "hints/field_hints.h"
#include "platform/date.h"
#include "shell/decimal_separator.h"
#include "shell/dialogs.h"
#include "shell/file_dialog.h"
#include "shell/guard.h"
#include "shell/help_window.h"
#include "shell/parts_window.h"
#include "shell/print/preview.h"
#include "shell/print/print_job.h"
#include "shell/print/printing.h"
#include "shell/report_font.h"
#include "shell/saving.h"
#include "shell/simulation_window.h"
#include "shell/sweep/sweep_page.h"
#include "shell/tips.h"
#include "simulation/outcome_design.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

TApp *App = nullptr;

namespace {

// The client area of an 800 × 494 window with a 4-pixel border and a 19-pixel
// caption: every position below is relative to it and is not scaled.
constexpr int kClientWidth = 792;
constexpr int kClientHeight = 467;

QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QFont PixelFont(const QString &family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

const QString kArial = QStringLiteral("Arial");
const QString kSansSerif = QStringLiteral("MS Sans Serif");

template <class Widget>
Widget *Make(QWidget *parent, const char *name, int left, int top, int width, int height) {
    auto *widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A label that takes the size of its text, as a caption does.
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, int left, int top,
                  const QFont *font = nullptr) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    if (font)
        label->setFont(*font);
    label->adjustSize();
    label->move(left, top);
    return label;
}

QLabel *MakeHeading(QWidget *parent, const char *name, const QString &text, int left, int top) {
    QFont font = PixelFont(kArial, 15, true);
    font.setUnderline(true);
    QLabel *label = MakeLabel(parent, name, text, left, top, &font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(64, 0, 128));
    label->setPalette(palette);
    return label;
}

QComboBox *MakeList(QWidget *parent, const char *name, int left, int top, int width, int height,
                    int fontPixels, const auto &items) {
    auto *combo = Make<QComboBox>(parent, name, left, top, width, height);
    combo->setEditable(false);
    combo->setFont(PixelFont(kArial, fontPixels));
    for (const std::string_view item : items)
        combo->addItem(Text(item));
    return combo;
}

QPushButton *MakeCalcButton(QWidget *parent, const char *name, int left, int top) {
    auto *button = Make<QPushButton>(parent, name, left, top, 90, 25);
    button->setText(QStringLiteral("РАСЧЁТ"));
    button->setFont(PixelFont(kSansSerif, 11, true));
    return button;
}

QPlainTextEdit *MakeMemo(QWidget *parent, const char *name) {
    auto *memo = Make<QPlainTextEdit>(parent, name, 352, 39, 409, 330);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo->setTabChangesFocus(true);
    return memo;
}

// «Моделирование» at the same place on either page, beside «Выход».
QPushButton *MakeSimulateButton(QWidget *page, const char *name) {
    auto *button = Make<QPushButton>(page, name, 186, 394, 120, 29);
    button->setText(QStringLiteral("Моделирование"));
    button->setFont(PixelFont(kArial, 15));
    return button;
}

// Tabs padded as narrowly as the classic look pads them, so that the three
// rectifier kinds fit side by side in their 285-pixel page control.
class CompactTabStyle : public QProxyStyle {
public:
    explicit CompactTabStyle(int space = 12) : space(space) {}
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override {
        if (metric == PM_TabBarTabHSpace)
            return space;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int space;
};

// Tool buttons padded as narrowly as the tabs beside them, so that the tool row
// and the three page tabs share the top edge of the window.
class CompactToolStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override {
        QSize hint = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_ToolButton)
            hint.rwidth() -= 12;
        return hint;
    }
};

// One input row of a page: caption, edit and unit label of one field of the
// calculations, whose caption, unit and initial text they show.
struct InputRow {
    const char *captionName;
    int captionLeft;
    int captionTop;
    QLineEdit *TApp::*edit;
    const char *editName;
    int editTop;
    const char *unitName; // nullptr: the row has no unit
    int unitTop;
};

// Caption, edit with its initial text, and unit label; the edits of both pages
// share one column.
QLineEdit *MakeInputRow(QWidget *page, const InputRow &row, const Field &field) {
    MakeLabel(page, row.captionName, Text(field.caption), row.captionLeft, row.captionTop);
    auto *edit = Make<QLineEdit>(page, row.editName, 259, row.editTop, 46, 25);
    edit->setText(Text(field.initial));
    if (row.unitName)
        MakeLabel(page, row.unitName, Text(field.unit), 311, row.unitTop);
    return edit;
}

// Asks each warning of a calculation in the question box.
class WindowConfirmer : public Confirmer {
public:
    bool Confirm(std::string_view warning) override { return AskWarning(Text(warning)); }
};

// The desktop theme's printer, or the project's own drawing: both are vector, so
// the button stays sharp at any scale.
QIcon PrinterIcon() {
    const QIcon themed = QIcon::fromTheme(QStringLiteral("document-print"));
    if (!themed.isNull())
        return themed;
    return QIcon(QStringLiteral(":/icons/printer.svg"));
}

// Paints a field's hint: a coloured frame and the reason after the field's own
// tooltip; the level stays in the "hint" property.
void PaintHint(QLineEdit *edit, const FieldHint &hint) {
    const char *level = "";
    if (hint.level == HintLevel::Invalid)
        level = "invalid";
    else if (hint.level == HintLevel::Suspicious)
        level = "suspicious";
    const QString tip = edit->property("plainToolTip").toString();
    edit->setToolTip(hint.reason.empty()
                         ? tip
                         : tip + QStringLiteral("\n\n") + QString::fromStdString(hint.reason));
    if (edit->property("hint").toString() == QLatin1String(level))
        return;
    edit->setProperty("hint", QLatin1String(level));
    // A style sheet of its own only while marked: an unmarked field keeps the
    // style's native frame.
    if (hint.level == HintLevel::Invalid)
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid #d01c1c; }"));
    else if (hint.level == HintLevel::Suspicious)
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid #e69500; }"));
    else
        edit->setStyleSheet(QString());
}

void SetItemTips(QComboBox *combo, std::span<const std::string_view> tips) {
    for (int i = 0; i < combo->count() && i < static_cast<int>(tips.size()); ++i)
        combo->setItemData(i, Text(tips[static_cast<std::size_t>(i)]), Qt::ToolTipRole);
}

// The memo's text with the CR LF line ends of the report texts.
QString MemoText(const QPlainTextEdit *memo) {
    QString text = memo->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

} // namespace

TApp::TApp(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("App"));
    setWindowTitle(QStringLiteral("Тимбрал"));
    // System menu and minimize, no maximize; the border still resizes.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(PixelFont(kSansSerif, 10));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);

    BuildWindow();
    // The designed size is the least: the controls are placed for it.
    setMinimumSize(kClientWidth, kClientHeight);
    resize(kClientWidth, kClientHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate(this);
    // Typing starts in the first field, where Tab's walk starts.
    editU->setFocus();
}

TApp::~TApp() {
    if (App == this)
        App = nullptr;
}

void TApp::BuildWindow() {
    PageControl1 = Make<QTabWidget>(this, "PageControl1", 0, 0, kClientWidth, kClientHeight);
    PageControl1->setFont(PixelFont(kArial, 15));
    // Three page tabs and the tool row share the top edge of the window: narrow
    // padding on both leaves each its room.
    auto *pageTabStyle = new CompactTabStyle(8);
    pageTabStyle->setParent(PageControl1->tabBar());
    PageControl1->tabBar()->setStyle(pageTabStyle);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Выпрямитель"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Стабилизатор"));
    BuildRectifierPage(TabSheet1);
    BuildStabilizerPage(TabSheet2);
    // The tab bar's free corner holds the tool buttons, so that no control of the
    // pages has to move for them.
    toolRow = new QWidget;
    toolRow->setObjectName(QStringLiteral("toolRow"));
    auto *toolLayout = new QHBoxLayout(toolRow);
    toolLayout->setContentsMargins(0, 0, 4, 0);
    toolLayout->setSpacing(2);
    PageControl1->setCornerWidget(toolRow, Qt::TopRightCorner);
    BuildToolRow();
    // Looked up once: the search through the font database is not free.
    const QFont reportFont = ReportFont();
    memoRectifier->setFont(reportFont);
    memoStabilizer->setFont(reportFont);

    // Drawn over the page control, so they show with either page in front.
    btnExit = Make<QPushButton>(this, "btnExit", 24, 422, 93, 29);
    btnExit->setText(QStringLiteral("Выход"));
    btnExit->setFont(PixelFont(kArial, 15));
    btnPrint = Make<QPushButton>(this, "btnPrint", 677, 36, 89, 25);
    btnPrint->setText(QStringLiteral("Печать"));
    btnPrint->setIcon(PrinterIcon());
    btnPrint->setIconSize(QSize(16, 16));
    editZakaz = Make<QLineEdit>(this, "editZakaz", 356, 426, 197, 24);
    const QFont smallFont = PixelFont(QFont().family(), 8);
    StaticText1 = Make<QLabel>(this, "StaticText1", 354, 405, 70, 20);
    StaticText1->setText(QStringLiteral("Заказчик:"));
    StaticText1->setFont(smallFont);
    StaticText2 = Make<QLabel>(this, "StaticText2", 583, 405, 97, 20);
    StaticText2->setText(QStringLiteral("Разработчик:"));
    StaticText2->setFont(smallFont);
    editDeveloper = Make<QLineEdit>(this, "editDeveloper", 584, 426, 183, 24);
    // The free room right of "Выход": no control has to move for the note.
    labelNote = Make<QLabel>(this, "labelNote", 130, 404, 214, 50);
    labelNote->setWordWrap(true);
    labelNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labelNote->setFont(PixelFont(kArial, 12));
    labelNote->setAttribute(Qt::WA_TransparentForMouseEvents);
    noteTimer = new QTimer(this);
    noteTimer->setSingleShot(true);
    noteTimer->setInterval(15000);
    connect(noteTimer, &QTimer::timeout, labelNote, &QLabel::clear);
    btnPrint->setShortcut(QKeySequence::Print);

    // Sweeps of the other pages' designs; the page keeps clear of the controls
    // above and shows the design as it stands each time it comes to the front.
    tabSweep = new SweepPage([this](Calculation c) { return CurrentRequest(c); }, this);
    PageControl1->addTab(tabSweep, QStringLiteral("Зависимости"));
    tabSweep->KeepClearOf(
        {btnExit, btnPrint, editZakaz, StaticText1, StaticText2, editDeveloper, labelNote});
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == tabSweep)
            Guarded([this] { tabSweep->Refresh(); });
    });

    AddHelpButtons();
    SetTabOrder();
    SetToolTips();

    Wire(btnInductive, &QPushButton::clicked, &TApp::btnInductiveClick);
    Wire(btnCapacity, &QPushButton::clicked, &TApp::btnCapacityClick);
    Wire(comboReaction, &QComboBox::activated, &TApp::comboReactionChange);
    Wire(btnRF, &QPushButton::clicked, &TApp::btnRFClick);
    Wire(comboStabilizer, &QComboBox::activated, &TApp::comboReactionChange);
    Wire(btnStabilizer, &QPushButton::clicked, &TApp::btnStabilizerClick);
    Wire(checkInputRectifier, &QCheckBox::clicked, &TApp::checkInputRectifierClick);
    Wire(checkInputStabilizer, &QCheckBox::clicked, &TApp::checkInputStabilizerClick);
    Wire(btnPrint, &QPushButton::clicked, &TApp::btnPrintClick);
    Wire(btnExit, &QPushButton::clicked, &TApp::btnExitClick);
    Wire(btnSave, &QToolButton::clicked, &TApp::btnSaveClick);
    Wire(btnPreview, &QToolButton::clicked, &TApp::btnPreviewClick);
    Wire(btnSaveDesign, &QToolButton::clicked, &TApp::btnSaveDesignClick);
    Wire(btnOpenDesign, &QToolButton::clicked, &TApp::btnOpenDesignClick);
    Wire(btnSimulate, &QPushButton::clicked, &TApp::btnSimulateClick);
    Wire(btnSimulateStabilizer, &QPushButton::clicked, &TApp::btnSimulateStabilizerClick);
    WireComfort();
}

void TApp::BuildToolRow() {
    struct Tool {
        QToolButton *TApp::*button;
        const char *name;
        const char *icon; // the desktop theme's name
        const char *text; // the tooltip is in tips.cpp
        QKeySequence keys;
    };
    // Ctrl+S and Ctrl+O for the design, as for any program's own file; the report
    // is saved like an export, with Shift.
    const Tool tools[] = {
        {&TApp::btnSave, "btnSave", "document-save-as", "Сохранить…",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {&TApp::btnPreview, "btnPreview", "document-print-preview", "Просмотр",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {&TApp::btnSaveDesign, "btnSaveDesign", "document-save", "Сохранить расчёт…",
         QKeySequence(QKeySequence::Save)},
        {&TApp::btnOpenDesign, "btnOpenDesign", "document-open", "Открыть расчёт…",
         QKeySequence(QKeySequence::Open)},
    };
    const QFont font = PixelFont(kArial, 12);
    auto *toolStyle = new CompactToolStyle;
    toolStyle->setParent(toolRow);
    for (const Tool &tool : tools) {
        auto *button = new QToolButton(toolRow);
        button->setObjectName(QLatin1String(tool.name));
        button->setText(QString::fromUtf8(tool.text));
        button->setShortcut(tool.keys);
        button->setFont(font);
        button->setAutoRaise(true);
        const QIcon icon = QIcon::fromTheme(QLatin1String(tool.icon));
        if (!icon.isNull()) {
            button->setIcon(icon);
            button->setIconSize(QSize(16, 16));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        } else {
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
        toolRow->layout()->addWidget(button);
        button->setStyle(toolStyle);
        this->*tool.button = button;
    }
}

void TApp::BuildRectifierPage(QWidget *page) {
    // In the order of the rectifier fields.
    static const std::array<InputRow, 5> rows = {{
        {"Label1", 21, 41, &TApp::editU, "editU", 39, "Label6", 41},
        {"Label2", 20, 66, &TApp::editF, "editF", 64, "Label7", 66},
        {"Label3", 21, 91, &TApp::editE, "editE", 89, "Label8", 91},
        {"Label4", 21, 115, &TApp::editA, "editA", 114, "Label9", 115},
        {"Label5", 21, 140, &TApp::editP, "editP", 139, nullptr, 0},
    }};
    const std::span<const Field> fields = Fields(Calculation::Inductive);
    for (std::size_t i = 0; i < rows.size(); ++i)
        this->*rows[i].edit = MakeInputRow(page, rows[i], fields[i]);
    MakeHeading(page, "Label12", QStringLiteral("Исходные данные"), 21, 13);
    MakeHeading(page, "Label11", QStringLiteral("Результаты расчёта"), 354, 13);
    checkInputRectifier = Make<QCheckBox>(page, "checkInputRectifier", 520, 14, 121, 17);
    checkInputRectifier->setText(QStringLiteral("+ вх. данные"));
    memoRectifier = MakeMemo(page, "memoRectifier");

    PageControl2 = Make<QTabWidget>(page, "PageControl2", 21, 188, 285, 180);
    const QFont tabFont = PixelFont(kArial, 12);
    PageControl2->setFont(tabFont);
    auto *tabStyle = new CompactTabStyle;
    tabStyle->setParent(PageControl2->tabBar());
    PageControl2->tabBar()->setStyle(tabStyle);
    const QFont captionFont = PixelFont(kArial, 15);

    tabInduc = new QWidget;
    tabInduc->setObjectName(QStringLiteral("tabInduc"));
    PageControl2->addTab(tabInduc, QStringLiteral("с индукт. н."));
    MakeLabel(tabInduc, "Label10", QStringLiteral("Схема"), 15, 20, &captionFont);
    comboScheme = MakeList(tabInduc, "comboScheme", 15, 47, 242, 21, 10, kInductiveSchemes);
    btnInductive = MakeCalcButton(tabInduc, "btnInductive", 168, 114);

    tabCapacity = new QWidget;
    tabCapacity->setObjectName(QStringLiteral("tabCapacity"));
    PageControl2->addTab(tabCapacity, QStringLiteral("с ёмк. н."));
    MakeLabel(tabCapacity, "Label13", QStringLiteral("Схема"), 15, 20, &captionFont);
    comboSchemeC = MakeList(tabCapacity, "comboSchemeC", 15, 47, 242, 21, 10, kCapacitiveSchemes);
    btnCapacity = MakeCalcButton(tabCapacity, "btnCapacity", 168, 114);

    tabRectForm = new QWidget;
    tabRectForm->setObjectName(QStringLiteral("tabRectForm"));
    tabRectForm->setFont(tabFont);
    PageControl2->addTab(tabRectForm, QStringLiteral("пит. напр. прям. формы"));
    MakeLabel(tabRectForm, "Label15", QStringLiteral("Реакция нагрузки"), 15, 20, &captionFont);
    comboReaction =
        MakeList(tabRectForm, "comboReaction", 144, 20, 112, 24, 13, kRectFormReactions);
    MakeLabel(tabRectForm, "Label14", QStringLiteral("Схема"), 15, 47, &captionFont);
    comboSchemeRF =
        MakeList(tabRectForm, "comboSchemeRF", 15, 67, 242, 21, 10, kRectFormInductiveSchemes);
    MakeLabel(tabRectForm, "Label16", QStringLiteral("Скважность"), 15, 95, &captionFont);
    editSkvazhnost = Make<QLineEdit>(tabRectForm, "editSkvazhnost", 15, 116, 82, 23);
    editSkvazhnost->setFont(tabFont);
    editSkvazhnost->setText(Text(Fields(Calculation::RectForm).back().initial));
    btnRF = MakeCalcButton(tabRectForm, "btnRF", 168, 114);

    // Beside «Выход», which the window draws over the pages.
    btnSimulate = MakeSimulateButton(page, "btnSimulate");
    AddPartsButton(page, "btnParts", this, [this] { return LastRectifierOutcome(); });
}

void TApp::BuildStabilizerPage(QWidget *page) {
    // In the order of the stabilizer fields.
    static const std::array<InputRow, 7> rows = {{
        {"Label17", 21, 41, &TApp::editS_E2, "editS_E2", 39, "Label22", 41},
        {"Label18", 20, 66, &TApp::editS_E1, "editS_E1", 64, "Label28", 65},
        {"Label19", 21, 91, &TApp::editS_F, "editS_F", 89, "Label23", 90},
        {"Label20", 21, 115, &TApp::editS_UP, "editS_UP", 114, "Label24", 115},
        {"Label21", 21, 140, &TApp::editS_YM, "editS_YM", 139, "Label25", 140},
        {"Label29", 21, 165, &TApp::editS_Y0, "editS_Y0", 164, "Label30", 165},
        {"Label31", 21, 191, &TApp::editS_A, "editS_A", 190, nullptr, 0},
    }};
    const std::span<const Field> fields = Fields(Calculation::Stabilizer);
    for (std::size_t i = 0; i < rows.size(); ++i)
        this->*rows[i].edit = MakeInputRow(page, rows[i], fields[i]);
    MakeHeading(page, "Label26", QStringLiteral("Исходные данные"), 21, 13);
    MakeHeading(page, "Label27", QStringLiteral("Результаты расчёта"), 354, 13);
    checkInputStabilizer = Make<QCheckBox>(page, "checkInputStabilizer", 520, 14, 121, 17);
    checkInputStabilizer->setText(QStringLiteral("+ вх. данные"));
    memoStabilizer = MakeMemo(page, "memoStabilizer");

    PageControl3 = Make<QTabWidget>(page, "PageControl3", 21, 235, 285, 133);
    PageControl3->setFont(PixelFont(kArial, 12));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl3->addTab(TabSheet3, QStringLiteral("Тип"));
    comboStabilizer = MakeList(TabSheet3, "comboStabilizer", 15, 23, 242, 24, 13, kStabilizerTypes);
    btnStabilizer = MakeCalcButton(TabSheet3, "btnStabilizer", 168, 67);

    btnSimulateStabilizer = MakeSimulateButton(page, "btnSimulateStabilizer");
    AddPartsButton(page, "btnPartsStabilizer", this, [this] { return LastStabilizerOutcome(); });
}

std::vector<QWidget *> TApp::TabChain() const {
    // On every page and sub-page: the fields from top to bottom, the lists, «РАСЧЁТ»,
    // the check box, the memo, «Моделирование» and «Печать». One chain serves all of
    // them, since Tab skips the controls of the pages not in front; the tab bars and
    // the tool buttons come last.
    return {
        editU,
        editF,
        editE,
        editA,
        editP,
        editSkvazhnost,
        comboScheme,
        btnInductive,
        comboSchemeC,
        btnCapacity,
        comboReaction,
        comboSchemeRF,
        btnRF,
        checkInputRectifier,
        memoRectifier,
        btnSimulate,
        editS_E2,
        editS_E1,
        editS_F,
        editS_UP,
        editS_YM,
        editS_Y0,
        editS_A,
        comboStabilizer,
        btnStabilizer,
        checkInputStabilizer,
        memoStabilizer,
        btnSimulateStabilizer,
        btnPrint,
        editZakaz,
        editDeveloper,
        btnExit,
        PageControl1->findChild<QTabBar *>(),
        PageControl2->findChild<QTabBar *>(),
        PageControl3->findChild<QTabBar *>(),
        btnHelp,
        btnAbout,
    };
}

void TApp::SetTabOrder() {
    const std::vector<QWidget *> chain = TabChain();
    for (std::size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

bool TApp::focusNextPrevChild(bool next) {
    // Qt's focus chain strays into the memos' scroll bars and the pages not in
    // front; Tab walks the chain itself, over the controls that can take it.
    std::vector<QWidget *> stops;
    for (QWidget *widget : TabChain())
        if (widget && widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus))
            stops.push_back(widget);
    const QWidget *current = focusWidget();
    const auto at = std::find_if(stops.begin(), stops.end(), [current](const QWidget *stop) {
        return current && (stop == current || stop->isAncestorOf(current));
    });
    if (at == stops.end())
        return QWidget::focusNextPrevChild(next);
    const std::size_t count = stops.size();
    std::size_t index = static_cast<std::size_t>(at - stops.begin());
    index = next ? (index + 1) % count : (index + count - 1) % count;
    stops[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TApp::SetToolTips() {
    for (const ControlTip &control : ControlTips()) {
        QWidget *widget = findChild<QWidget *>(QLatin1String(control.objectName));
        if (!widget)
            continue;
        widget->setToolTip(Text(control.tip));
        // The hints add their reason after it.
        widget->setProperty("plainToolTip", widget->toolTip());
    }
    SetItemTips(comboScheme, InductiveSchemeTips());
    SetItemTips(comboSchemeC, CapacitiveSchemeTips());
    SetItemTips(comboReaction, RectFormReactionTips());
    SetItemTips(comboSchemeRF,
                RectFormSchemeTips(RectFormInductive(comboReaction->currentIndex())));
    SetItemTips(comboStabilizer, StabilizerTypeTips());
}

void TApp::AddHelpButtons() {
    auto *row = static_cast<QHBoxLayout *>(toolRow->layout());
    btnHelp = new QPushButton(QStringLiteral("?"), toolRow);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setToolTip(QStringLiteral("Справка: что считает каждый расчёт, его входные данные, "
                                       "результаты, формулы и схемы (F1)"));
    btnAbout = new QPushButton(QStringLiteral("О программе"), toolRow);
    btnAbout->setObjectName(QStringLiteral("btnAbout"));
    btnAbout->setToolTip(QStringLiteral("Версия и лицензия программы"));
    for (QPushButton *button : {btnHelp, btnAbout}) {
        button->setFont(PixelFont(kSansSerif, 11));
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    btnHelp->setFixedWidth(btnHelp->sizeHint().height() + 4);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelp(QString()); });
    connect(btnAbout, &QPushButton::clicked, this, [this] { ShowAbout(); });
    // F1 opens the help at the entry of the control that has the focus.
    auto *f1 = new QShortcut(QKeySequence::HelpContents, this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, [this] {
        QWidget *widget = focusWidget();
        // A tab bar or a list's inner parts have no name of ours: take the
        // nearest named control around them.
        while (widget && widget != this &&
               (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_")))
            widget = widget->parentWidget();
        ShowHelp(widget && widget != this ? widget->objectName() : QString());
    });
}

void TApp::ShowHelp(const QString &anchor) {
    if (!helpWindow)
        helpWindow = new HelpWindow(this);
    helpWindow->ShowAt(anchor);
}

void TApp::ShowAbout() {
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("О программе"));
    box->setIconPixmap(QIcon(QStringLiteral(":/icons/timbral.svg")).pixmap(64, 64));
    box->setTextFormat(Qt::RichText);
    box->setText(AboutText());
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

QPushButton *TApp::CalcButtonInView() const {
    if (PageControl1->currentWidget() == TabSheet2)
        return btnStabilizer;
    const QWidget *page = PageControl2->currentWidget();
    if (page == tabCapacity)
        return btnCapacity;
    if (page == tabRectForm)
        return btnRF;
    return btnInductive;
}

void TApp::WireComfort() {
    const std::array<QLineEdit *, 15> edits = {
        editU,   editF,    editE,    editA,    editP,   editSkvazhnost, editS_E2,      editS_E1,
        editS_F, editS_UP, editS_YM, editS_Y0, editS_A, editZakaz,      editDeveloper,
    };
    // Enter in any field runs the calculation of the sub-page in view.
    for (QLineEdit *edit : edits)
        connect(edit, &QLineEdit::returnPressed, this, [this] { CalcButtonInView()->click(); });
    // While the full report is shown, its footer follows the customer and the
    // developer as they are typed.
    for (QLineEdit *edit : {editZakaz, editDeveloper})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            Guarded([this] {
                if (checkInputRectifier->isChecked())
                    checkInputRectifierClick(nullptr);
                if (checkInputStabilizer->isChecked())
                    checkInputStabilizerClick(nullptr);
            });
        });
    // Hints follow the fields as they change, and the type for the voltages.
    for (const Calculation c : {Calculation::RectForm, Calculation::Stabilizer})
        for (QLineEdit *edit : FieldEdits(c))
            connect(edit, &QLineEdit::textChanged, this, [this] { UpdateHints(); });
    connect(comboStabilizer, &QComboBox::currentIndexChanged, this, [this] { UpdateHints(); });
    UpdateHints();
}

namespace {

// The texts of `edits`, in a fixed array of views over `storage`.
template <std::size_t N>
std::array<std::string_view, N> FieldTexts(const std::vector<QLineEdit *> &edits,
                                           std::array<std::string, N> &storage) {
    std::array<std::string_view, N> views;
    for (std::size_t i = 0; i < N && i < edits.size(); ++i) {
        storage[i] = edits[i]->text().toStdString();
        views[i] = storage[i];
    }
    return views;
}

} // namespace

void TApp::UpdateHints() {
    // The hints take the fields in the calculations' order: the rectangular-supply
    // calculation has all six of the rectifier page.
    const std::string separator = UserDecimalSeparator().toStdString();
    const std::vector<QLineEdit *> rectifier = FieldEdits(Calculation::RectForm);
    std::array<std::string, kRectifierFieldCount> rectifierTexts;
    const RectifierHints rectifierHints =
        HintRectifierFields(FieldTexts(rectifier, rectifierTexts), separator);
    for (std::size_t i = 0; i < rectifier.size() && i < rectifierHints.size(); ++i)
        PaintHint(rectifier[i], rectifierHints[i]);

    const std::vector<QLineEdit *> stabilizer = FieldEdits(Calculation::Stabilizer);
    std::array<std::string, kStabilizerFieldCount> stabilizerTexts;
    const StabilizerHints stabilizerHints = HintStabilizerFields(
        FieldTexts(stabilizer, stabilizerTexts),
        static_cast<StabilizerType>(comboStabilizer->currentIndex()), separator);
    for (std::size_t i = 0; i < stabilizer.size() && i < stabilizerHints.size(); ++i)
        PaintHint(stabilizer[i], stabilizerHints[i]);
}

template <class Control, class Signal>
void TApp::Wire(Control *control, Signal signal, void (TApp::*handler)(QObject *)) {
    connect(control, signal, this,
            [this, control, handler] { Guarded([&] { (this->*handler)(control); }); });
}

void TApp::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    PageControl1->setGeometry(rect());
    PlaceGrowingControls();
}

void TApp::PlaceGrowingControls() {
    // The room beyond the designed size goes to the memos, to the right and down;
    // «Печать» keeps to the memo's right edge, the customer and developer row to
    // its bottom edge (the developer to its right edge as well).
    const int dx = std::max(0, width() - kClientWidth);
    const int dy = std::max(0, height() - kClientHeight);
    for (QPlainTextEdit *memo : {memoRectifier, memoStabilizer})
        memo->setGeometry(352, 39, 409 + dx, 330 + dy);
    btnPrint->move(677 + dx, 36);
    StaticText1->move(354, 405 + dy);
    editZakaz->move(356, 426 + dy);
    StaticText2->move(583 + dx, 405 + dy);
    editDeveloper->move(584 + dx, 426 + dy);
}

void TApp::FormCreate(QObject *) {
    for (QComboBox *combo :
         {comboScheme, comboSchemeC, comboSchemeRF, comboReaction, comboStabilizer})
        combo->setCurrentIndex(0);
}

std::vector<QLineEdit *> TApp::FieldEdits(Calculation c) const {
    switch (c) {
    case Calculation::Inductive:
    case Calculation::Capacitive:
        return {editU, editF, editE, editA, editP};
    case Calculation::RectForm:
        return {editU, editF, editE, editA, editP, editSkvazhnost};
    case Calculation::Stabilizer:
        break;
    }
    return {editS_E2, editS_E1, editS_F, editS_UP, editS_YM, editS_Y0, editS_A};
}

Request TApp::CurrentRequest(Calculation c) const {
    Request request;
    request.calculation = c;
    request.separator = UserDecimalSeparator().toStdString();
    for (const QLineEdit *edit : FieldEdits(c))
        request.texts.push_back(edit->text().toStdString());
    switch (c) {
    case Calculation::Inductive:
        request.scheme = comboScheme->currentIndex();
        break;
    case Calculation::Capacitive:
        request.scheme = comboSchemeC->currentIndex();
        break;
    case Calculation::RectForm:
        request.reaction = comboReaction->currentIndex();
        request.scheme = comboSchemeRF->currentIndex();
        break;
    case Calculation::Stabilizer:
        request.type = static_cast<StabilizerType>(comboStabilizer->currentIndex());
        break;
    }
    return request;
}

const Outcome *TApp::LastRectifierOutcome() const {
    return lastRectifier ? &*lastRectifier : nullptr;
}

const Outcome *TApp::LastStabilizerOutcome() const {
    return lastStabilizer ? &*lastStabilizer : nullptr;
}

void TApp::RunCalculation(Calculation c) {
    WindowConfirmer confirmer;
    Outcome outcome = Calculate(CurrentRequest(c), confirmer);
    if (outcome.verdict == Verdict::Declined)
        return;
    if (outcome.verdict == Verdict::Refused) {
        if (outcome.box == RefusalBox::Error)
            ShowError(Text(outcome.message));
        else
            ShowFailure(Text(outcome.message));
        // The cursor goes to the field the refusal concerns, its text selected,
        // ready to be typed over.
        if (const std::optional<std::size_t> index = FieldIndex(c, outcome.field)) {
            QLineEdit *edit = FieldEdits(c).at(*index);
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
        }
        return;
    }
    // The header is stored before the result, and the memo changes last.
    if (c == Calculation::Stabilizer) {
        headerStabilizer = Text(outcome.header);
        resultStabilizer = Text(outcome.result);
        lastStabilizer = std::move(outcome);
        checkInputStabilizerClick(nullptr);
    } else {
        headerRectifier = Text(outcome.header);
        resultRectifier = Text(outcome.result);
        lastRectifier = std::move(outcome);
        checkInputRectifierClick(nullptr);
    }
}

void TApp::btnInductiveClick(QObject *) {
    RunCalculation(Calculation::Inductive);
}

void TApp::btnCapacityClick(QObject *) {
    RunCalculation(Calculation::Capacitive);
}

void TApp::comboReactionChange(QObject *) {
    // Looks only at the load reaction, whichever list raised the change.
    comboSchemeRF->clear();
    for (const std::string_view scheme :
         RectFormSchemes(RectFormInductive(comboReaction->currentIndex())))
        comboSchemeRF->addItem(Text(scheme));
    SetItemTips(comboSchemeRF,
                RectFormSchemeTips(RectFormInductive(comboReaction->currentIndex())));
    comboSchemeRF->setCurrentIndex(0);
}

void TApp::btnRFClick(QObject *) {
    RunCalculation(Calculation::RectForm);
}

void TApp::btnStabilizerClick(QObject *) {
    RunCalculation(Calculation::Stabilizer);
}

void TApp::RefreshMemo(QPlainTextEdit *memo, const QCheckBox *check, const QString &header,
                       const QString &result) {
    if (!check->isChecked()) {
        memo->setPlainText(result);
        return;
    }
    QString text = header + result;
    if (!result.isEmpty())
        text += Text(ReportFooter(editZakaz->text().toStdString(),
                                  editDeveloper->text().toStdString(), TodayText()));
    memo->setPlainText(text);
}

void TApp::checkInputRectifierClick(QObject *) {
    RefreshMemo(memoRectifier, checkInputRectifier, headerRectifier, resultRectifier);
}

void TApp::checkInputStabilizerClick(QObject *) {
    RefreshMemo(memoStabilizer, checkInputStabilizer, headerStabilizer, resultStabilizer);
}

QString TApp::FrontMemoText() const {
    return MemoText(PageControl1->currentWidget() == TabSheet1 ? memoRectifier : memoStabilizer);
}

void TApp::ShowNote(const QString &note) {
    labelNote->setText(note);
    noteTimer->start();
}

void TApp::btnPrintClick(QObject *) {
    // A note of an earlier action must not stand beside this one's outcome.
    labelNote->clear();
    ShowNote(PrintOnDefaultPrinter(FrontMemoText()));
}

void TApp::btnSaveClick(QObject *) {
    labelNote->clear();
    const QString text = FrontMemoText();
    const std::optional<ChosenFile> chosen =
        AskFile(this, "saveDialog", QStringLiteral("Сохранить отчёт"), ReportFilters(),
                QFileDialog::AcceptSave);
    if (!chosen)
        return;
    const ReportTarget target = ReportTargetFor(chosen->path, chosen->filter);
    // The dialog asked about the name it showed; a suffix added here makes another.
    if (target.path != chosen->path && QFileInfo::exists(target.path) &&
        !AskWarning(QStringLiteral("Файл «%1» уже есть. Заменить его?")
                        .arg(QDir::toNativeSeparators(target.path))))
        return;
    SaveReport(target, text, PartsForSavedReport(this));
    ShowNote(QStringLiteral("Сохранено: %1").arg(QFileInfo(target.path).fileName()));
}

void TApp::btnPreviewClick(QObject *) {
    labelNote->clear();
    const std::unique_ptr<QPrinter> printer = PreviewPrinter();
    if (const std::optional<PrintOutcome> printed = RunPreview(this, *printer, FrontMemoText()))
        ShowNote(PrintNote(*printed));
}

void TApp::btnSaveDesignClick(QObject *) {
    labelNote->clear();
    const QString suffix = QLatin1String(kDesignSuffix);
    const std::optional<ChosenFile> chosen =
        AskFile(this, "saveDesignDialog", QStringLiteral("Сохранить расчёт"),
                {QStringLiteral("Расчёт Тимбрал (*.%1)").arg(suffix)}, QFileDialog::AcceptSave);
    if (!chosen)
        return;
    QString path = chosen->path;
    if (QFileInfo(path).suffix() != suffix) {
        path += QLatin1Char('.') + suffix;
        if (QFileInfo::exists(path) &&
            !AskWarning(QStringLiteral("Файл «%1» уже есть. Заменить его?")
                            .arg(QDir::toNativeSeparators(path))))
            return;
    }
    WriteDesignFile(QFile::encodeName(path).toStdString(), GatherDesign());
    ShowNote(QStringLiteral("Расчёт сохранён: %1").arg(QFileInfo(path).fileName()));
}

void TApp::btnOpenDesignClick(QObject *) {
    labelNote->clear();
    const std::optional<ChosenFile> chosen =
        AskFile(this, "openDesignDialog", QStringLiteral("Открыть расчёт"),
                {QStringLiteral("Расчёт Тимбрал (*.%1)").arg(QLatin1String(kDesignSuffix)),
                 QStringLiteral("Все файлы (*)")},
                QFileDialog::AcceptOpen);
    if (!chosen)
        return;
    // Read and checked whole before anything in the window changes.
    ApplyDesign(ReadDesignFile(QFile::encodeName(chosen->path).toStdString()));
    ShowNote(QStringLiteral("Открыт расчёт: %1").arg(QFileInfo(chosen->path).fileName()));
}

void TApp::btnExitClick(QObject *) {
    close();
}

void TApp::btnSimulateClick(QObject *) {
    Simulate(LastRectifierOutcome());
}

void TApp::btnSimulateStabilizerClick(QObject *) {
    Simulate(LastStabilizerOutcome());
}

void TApp::Simulate(const Outcome *outcome) {
    const std::optional<CircuitDesign> design = outcome ? DesignOf(*outcome) : std::nullopt;
    if (!design) {
        ShowError(QStringLiteral("Сначала выполните расчёт"));
        return;
    }
    QString title = Text(CalculationTitle(outcome->calculation));
    Request request = DefaultRequest(outcome->calculation);
    request.scheme = outcome->scheme;
    request.reaction = outcome->reaction;
    request.type = outcome->type;
    if (SelectionsValid(request))
        title += QStringLiteral(": ") + Text(SchemeText(request));
    if (!simulationWindow)
        simulationWindow = new SimulationWindow(this);
    simulationWindow->Check(*design, title);
}
