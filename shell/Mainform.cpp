#include "Mainform.h"

#include "capacitive.h"
#include "date.h"
#include "design.h"
#include "dialogs.h"
#include "fields.h"
#include "file_dialog.h"
#include "guard.h"
#include "inductive.h"
#include "preview.h"
#include "print_job.h"
#include "printing.h"
#include "rectform.h"
#include "rectifier_input.h"
#include "report.h"
#include "report_font.h"
#include "saving.h"
#include "stabilizer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <array>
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
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setTabChangesFocus(true);
    return memo;
}

// Tabs padded as narrowly as the classic look pads them, so that the three
// rectifier kinds fit side by side in their 285-pixel page control.
class CompactTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override {
        if (metric == PM_TabBarTabHSpace)
            return 12;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One input row of a page: caption, edit and unit label.
struct InputRow {
    const char *captionName;
    const char *caption;
    int captionLeft;
    int captionTop;
    QLineEdit *TApp::*edit;
    const char *editName;
    int editTop;
    const char *initialText;
    const char *unitName; // nullptr: the row has no unit
    const char *unit;
    int unitTop;
};

// Caption, edit with its initial text, and unit label; the edits of both pages
// share one column.
QLineEdit *MakeInputRow(QWidget *page, const InputRow &row) {
    MakeLabel(page, row.captionName, QString::fromUtf8(row.caption), row.captionLeft,
              row.captionTop);
    auto *edit = Make<QLineEdit>(page, row.editName, 259, row.editTop, 46, 25);
    edit->setText(QString::fromUtf8(row.initialText));
    if (row.unitName)
        MakeLabel(page, row.unitName, QString::fromUtf8(row.unit), 311, row.unitTop);
    return edit;
}

// A printer, drawn rather than loaded so that the button needs no file.
QIcon PrinterIcon() {
    const QIcon themed = QIcon::fromTheme(QStringLiteral("document-print"));
    if (!themed.isNull())
        return themed;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(40, 40, 40));
    painter.setBrush(Qt::white);
    painter.drawRect(4, 1, 7, 5); // paper going in
    painter.setBrush(QColor(150, 150, 150));
    painter.drawRect(1, 6, 13, 6); // body
    painter.setBrush(Qt::white);
    painter.drawRect(4, 10, 7, 5); // paper coming out
    painter.setPen(QColor(0, 160, 0));
    painter.drawPoint(12, 8);
    return QIcon(pixmap);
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
    resize(kClientWidth, kClientHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate(this);
}

TApp::~TApp() {
    if (App == this)
        App = nullptr;
}

void TApp::BuildWindow() {
    PageControl1 = Make<QTabWidget>(this, "PageControl1", 0, 0, kClientWidth, kClientHeight);
    PageControl1->setFont(PixelFont(kArial, 15));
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
    btnPrint->setToolTip(QStringLiteral("Напечатать отчёт открытой страницы на принтере по "
                                        "умолчанию (Ctrl+P)"));

    SetTabOrder();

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
}

void TApp::BuildToolRow() {
    struct Tool {
        QToolButton *TApp::*button;
        const char *name;
        const char *icon; // the desktop theme's name
        const char *text;
        const char *tip;
        QKeySequence keys;
    };
    // Ctrl+S and Ctrl+O for the design, as for any program's own file; the report
    // is saved like an export, with Shift.
    const Tool tools[] = {
        {&TApp::btnSave, "btnSave", "document-save-as", "Сохранить…",
         "Сохранить отчёт открытой страницы в файл PDF или текстовый (Ctrl+Shift+S)",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {&TApp::btnPreview, "btnPreview", "document-print-preview", "Просмотр",
         "Посмотреть страницы отчёта перед печатью; оттуда можно выбрать другой принтер "
         "(Ctrl+Shift+P)",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {&TApp::btnSaveDesign, "btnSaveDesign", "document-save", "Сохранить расчёт…",
         "Сохранить все исходные данные и выбранные схемы в файл расчёта (Ctrl+S)",
         QKeySequence(QKeySequence::Save)},
        {&TApp::btnOpenDesign, "btnOpenDesign", "document-open", "Открыть расчёт…",
         "Открыть сохранённый файл расчёта; отчёты при этом очищаются (Ctrl+O)",
         QKeySequence(QKeySequence::Open)},
    };
    const QFont font = PixelFont(kArial, 12);
    for (const Tool &tool : tools) {
        auto *button = new QToolButton(toolRow);
        button->setObjectName(QLatin1String(tool.name));
        button->setText(QString::fromUtf8(tool.text));
        button->setToolTip(QString::fromUtf8(tool.tip));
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
        this->*tool.button = button;
    }
}

void TApp::BuildRectifierPage(QWidget *page) {
    static const std::array<InputRow, 5> rows = {{
        {"Label1", "Напряжение сети питания", 21, 41, &TApp::editU, "editU", 39, "220", "Label6",
         "В", 41},
        {"Label2", "Частота напряжения питания", 20, 66, &TApp::editF, "editF", 64, "50", "Label7",
         "Гц", 66},
        {"Label3", "Выпрямленное напряжение", 21, 91, &TApp::editE, "editE", 89, "9", "Label8", "В",
         91},
        {"Label4", "Выпрямленный ток", 21, 115, &TApp::editA, "editA", 114, "1", "Label9", "А",
         115},
        {"Label5", "Коэффициент пульсаций", 21, 140, &TApp::editP, "editP", 139, "0,03", nullptr,
         nullptr, 0},
    }};
    for (const InputRow &row : rows)
        this->*row.edit = MakeInputRow(page, row);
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
    editSkvazhnost->setText(QStringLiteral("2"));
    btnRF = MakeCalcButton(tabRectForm, "btnRF", 168, 114);
}

void TApp::BuildStabilizerPage(QWidget *page) {
    static const std::array<InputRow, 7> rows = {{
        {"Label17", "Входное напряжение", 21, 41, &TApp::editS_E2, "editS_E2", 39, "27", "Label22",
         "В", 41},
        {"Label18", "Выходное напряжение", 20, 66, &TApp::editS_E1, "editS_E1", 64, "5", "Label28",
         "В", 65},
        {"Label19", "Рабочая частота", 21, 91, &TApp::editS_F, "editS_F", 89, "10", "Label23",
         "кГц", 90},
        {"Label20", "Напряжение пульсаций", 21, 115, &TApp::editS_UP, "editS_UP", 114, "0,01",
         "Label24", "В", 115},
        {"Label21", "Минимальный ток нагрузки", 21, 140, &TApp::editS_YM, "editS_YM", 139, "1",
         "Label25", "А", 140},
        {"Label29", "Номинальный ток нагрузки", 21, 165, &TApp::editS_Y0, "editS_Y0", 164, "3",
         "Label30", "А", 165},
        {"Label31", "Коэф. пульсаций входного. напр.", 21, 191, &TApp::editS_A, "editS_A", 190,
         "0,1", nullptr, nullptr, 0},
    }};
    for (const InputRow &row : rows)
        this->*row.edit = MakeInputRow(page, row);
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
}

void TApp::SetTabOrder() {
    // Page by page, each container's controls in their order, as Tab walks them;
    // controls on pages not in front are skipped.
    const std::array<QWidget *, 31> chain = {
        PageControl1,
        PageControl2,
        comboScheme,
        btnInductive,
        comboSchemeC,
        btnCapacity,
        comboSchemeRF,
        btnRF,
        comboReaction,
        editSkvazhnost,
        editU,
        editF,
        editE,
        editA,
        editP,
        memoRectifier,
        checkInputRectifier,
        editS_E2,
        editS_E1,
        editS_F,
        editS_UP,
        editS_YM,
        memoStabilizer,
        editS_Y0,
        editS_A,
        PageControl3,
        comboStabilizer,
        btnStabilizer,
        checkInputStabilizer,
        btnExit,
        btnPrint,
    };
    for (std::size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    setTabOrder(btnPrint, editZakaz);
    setTabOrder(editZakaz, editDeveloper);
}

template <class Control, class Signal>
void TApp::Wire(Control *control, Signal signal, void (TApp::*handler)(QObject *)) {
    connect(control, signal, this,
            [this, control, handler] { Guarded([&] { (this->*handler)(control); }); });
}

void TApp::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    PageControl1->setGeometry(rect());
}

void TApp::FormCreate(QObject *) {
    for (QComboBox *combo :
         {comboScheme, comboSchemeC, comboSchemeRF, comboReaction, comboStabilizer})
        combo->setCurrentIndex(0);
}

bool TApp::ReadRectifierInput(RectifierInput &in) {
    // Every field is converted before any check; the current before the voltage.
    in.U = ToReal(editU->text());
    in.F = ToWhole(editF->text());
    in.A = ToReal(editA->text());
    in.E = ToReal(editE->text());
    in.P = ToReal(editP->text());
    if (!RectifierInputPositive(in)) {
        ShowError(Text(kRectifierNotPositive));
        return false;
    }
    for (const std::string_view warning : RectifierWarnings(in))
        if (!AskWarning(Text(warning)))
            return false;
    return true;
}

void TApp::btnInductiveClick(QObject *) {
    const int s = comboScheme->currentIndex();
    RectifierInput in;
    if (!ReadRectifierInput(in))
        return;
    if (InductiveAsksRipple(s, in.P) && !AskWarning(Text(kInductiveRippleQuestion)))
        return;
    const InductiveResult r = ComputeInductive(s, in);
    MakeRectifierHeader();
    const std::string text = FormatInductiveResult(r);
    resultRectifier = Text(text);
    checkInputRectifierClick(nullptr);
}

void TApp::btnCapacityClick(QObject *) {
    const int s = comboSchemeC->currentIndex();
    RectifierInput in;
    if (!ReadRectifierInput(in))
        return;
    if (CapacitiveAsksRipple(s, in.P) && !AskWarning(Text(kCapacitiveRippleQuestion)))
        return;
    const CapacitiveResult r = ComputeCapacitive(s, in);
    MakeRectifierHeader();
    const std::string text = FormatCapacitiveResult(r);
    resultRectifier = Text(text);
    checkInputRectifierClick(nullptr);
}

void TApp::comboReactionChange(QObject *) {
    // Looks only at the load reaction, whichever list raised the change.
    comboSchemeRF->clear();
    for (const std::string_view scheme :
         RectFormSchemes(RectFormInductive(comboReaction->currentIndex())))
        comboSchemeRF->addItem(Text(scheme));
    comboSchemeRF->setCurrentIndex(0);
}

void TApp::btnRFClick(QObject *) {
    // The duty ratio is converted before anything else is read.
    const double Q = ToReal(editSkvazhnost->text());
    RectifierInput in;
    if (!ReadRectifierInput(in))
        return;
    if (!DutyRatioAccepted(Q)) {
        ShowError(Text(kDutyRatioTooSmall));
        return;
    }
    const bool inductive = RectFormInductive(comboReaction->currentIndex());
    const RectFormResult r = ComputeRectForm(inductive, comboSchemeRF->currentIndex(), in, Q);
    MakeRectifierHeader();
    const std::string text = FormatRectFormResult(r, inductive);
    resultRectifier = Text(text);
    checkInputRectifierClick(nullptr);
}

bool TApp::ReadStabilizerInput(StabilizerInput &in, StabilizerType &type) {
    // The first text that does not convert ends the click; the rest are not read.
    in.E2 = ToReal(editS_E2->text());
    in.E1 = ToReal(editS_E1->text());
    in.F = ToWhole(editS_F->text());
    in.UP = ToReal(editS_UP->text());
    in.YM = ToReal(editS_YM->text());
    in.Y0 = ToReal(editS_Y0->text());
    in.A = ToReal(editS_A->text());
    if (!StabilizerInputPositive(in)) {
        ShowError(Text(kStabilizerNotPositive));
        return false;
    }
    type = static_cast<StabilizerType>(comboStabilizer->currentIndex());
    if (const std::optional<std::string_view> error = StabilizerVoltageError(in, type)) {
        ShowError(Text(*error));
        return false;
    }
    return true;
}

void TApp::btnStabilizerClick(QObject *) {
    StabilizerInput in;
    StabilizerType type = StabilizerType::StepDown;
    if (!ReadStabilizerInput(in, type))
        return;
    StabilizerCalculation calculation;
    try {
        calculation = ComputeStabilizer(in, type);
    } catch (const StabilizerRefused &refusal) {
        ShowError(QString::fromUtf8(refusal.what()));
        return;
    }
    MakeStabilizerHeader();
    const std::string text = FormatStabilizerResult(type, calculation);
    resultStabilizer = Text(text);
    checkInputStabilizerClick(nullptr);
}

void TApp::MakeRectifierHeader() {
    RectifierEcho echo;
    echo.U = ToReal(editU->text());
    echo.F = ToWhole(editF->text());
    if (const std::optional<int> whole = TryWhole(editE->text()))
        echo.E = *whole;
    else
        echo.E = ToReal(editE->text());
    echo.A = ToReal(editA->text());
    echo.P = ToReal(editP->text());

    const QWidget *page = PageControl2->currentWidget();
    RectifierPage kind = RectifierPage::Inductive;
    QString scheme = comboScheme->currentText();
    if (page == tabCapacity) {
        kind = RectifierPage::Capacitive;
        scheme = comboSchemeC->currentText();
    } else if (page == tabRectForm) {
        kind = RectifierPage::RectForm;
        scheme = comboSchemeRF->currentText();
        echo.Q = ToReal(editSkvazhnost->text());
    }
    const std::string title =
        RectifierTitle(kind, RectFormInductive(comboReaction->currentIndex()));
    headerRectifier = Text(RectifierHeader(title, scheme.toStdString(), echo));
}

void TApp::MakeStabilizerHeader() {
    StabilizerEcho echo;
    echo.E2 = ToReal(editS_E2->text());
    echo.E1 = ToReal(editS_E1->text());
    echo.F = ToWhole(editS_F->text());
    echo.UP = ToReal(editS_UP->text());
    echo.YM = ToReal(editS_YM->text());
    echo.Y0 = ToReal(editS_Y0->text());
    echo.A = ToReal(editS_A->text());
    const QString type = comboStabilizer->currentText().toUpper();
    headerStabilizer = Text(StabilizerHeader(type.toStdString(), echo));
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
                                  editDeveloper->text().toStdString(), TodayText().toStdString()));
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
    PrintText(FrontMemoText());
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
    SaveReport(target, text);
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
    WriteDesignFile(path, GatherDesign());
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
    ApplyDesign(ReadDesignFile(chosen->path));
    ShowNote(QStringLiteral("Открыт расчёт: %1").arg(QFileInfo(chosen->path).fileName()));
}

void TApp::btnExitClick(QObject *) {
    close();
}
