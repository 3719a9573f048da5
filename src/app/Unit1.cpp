#include "app/Unit1.h"

#include "app/BackgroundWait.h"
#include "app/ErrorReport.h"
#include "app/ScratchBox.h"
#include "app/UserPrompts.h"
#include "common/AppError.h"
#include "common/Gbk.h"
#include "forum/ForumPages.h"
#include "forum/HttpClient.h"
#include "forum/MarkerCut.h"
#include "forum/ReplyScanner.h"
#include "gridtools/DBFunctions.h"
#include "gridtools/DBGrid.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/ReplySchema.h"
#include "store/ReplySql.h"
#include "store/ReplyStore.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int clientWidth = 658;
constexpr int clientHeight = 458;
constexpr int leftGroupWidth = 169;
constexpr int memoHeight = 296;
constexpr int memoMargin = 2;

QFont simSun13()
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    return font;
}

QFont nSimSun13()
{
    QFont font(QStringLiteral("新宋体"));
    font.setPixelSize(13);
    return font;
}

QFont msSansSerif11()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

// Where the Windows faces are missing, similar installed faces stand in at the same pixel height.
void registerFontStandIns()
{
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("新宋体"),
                               {QStringLiteral("NSimSun"), QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Noto Sans CJK SC")});
}

QIcon makeWindowIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x5f, 0xa8));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(42);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("V"));
    return QIcon(pixmap);
}

template <typename T>
T *place(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 32; });
}

} // namespace

// The reply being assembled lives in the hidden boxes Edit6 (name), Edit7 (content) and Edit8 (date).
class TForm1::PendingReply : public ReplySink
{
public:
    explicit PendingReply(TForm1 &form) : m_form(form) {}
    void setName(const QByteArray &name) override { m_form.Edit6->setBytes(name); }
    void setContent(const QByteArray &content) override { m_form.Edit7->setBytes(content); }
    void setDate(const QByteArray &date) override { m_form.Edit8->setBytes(date); }
    bool complete() const override
    {
        return !m_form.Edit6->bytes().isEmpty() && !m_form.Edit7->bytes().isEmpty()
            && !m_form.Edit8->bytes().isEmpty();
    }
    void handOver() override
    {
        m_form.AppendReply();
        m_form.Edit6->clearBytes();
        m_form.Edit7->clearBytes();
        m_form.Edit8->clearBytes();
    }

private:
    TForm1 &m_form;
};

TForm1::TForm1(HttpClient &http, ADOConnection &connection, ADODataSet &query, UserPrompts &prompts,
               const QString &programFile, QWidget *parent)
    : QWidget(parent), IdHTTP1(http), ADOConnection1(connection), ADOQuery1(query), m_prompts(prompts),
      DataSource1(new DataSource(this)), m_title(ErrorReport::applicationTitle(programFile)),
      m_programFile(programFile)
{
    setObjectName(QStringLiteral("Form1"));
    registerFontStandIns();
    buildControls();
    FormCreate(programFile);
}

TForm1::~TForm1() = default;

QUrl TForm1::instructionsAddress(const QString &programFile)
{
    const QString homeSite = QStringLiteral(VANTOREL_HOME_SITE);
    if (!homeSite.isEmpty())
        return QUrl(homeSite + QStringLiteral("article.asp?id=34"));
    // Without a home site, the help page installed beside the program.
    return QUrl::fromLocalFile(QFileInfo(programFile).absoluteDir().filePath(helpPageFileName()));
}

void TForm1::buildControls()
{
    setWindowTitle(QStringLiteral("Vantorel"));
    setWindowIcon(makeWindowIcon());
    setFont(msSansSerif11());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(clientWidth, clientHeight);

    GroupBox1 = place<QGroupBox>(this, "GroupBox1", 0, 0, leftGroupWidth, clientHeight);
    GroupBox2 = place<QGroupBox>(this, "GroupBox2", leftGroupWidth, 0, clientWidth - leftGroupWidth, clientHeight);

    // Labels show outside text as it stands, and are tall enough for their font (a 13-pixel CJK face
    // needs more than 13 pixels); a taller label keeps its middle where the 13-pixel one had it.
    auto label = [](QWidget *parent, const char *name, int left, int top, int width, const QString &text,
                    const QFont &font) {
        auto *l = place<QLabel>(parent, name, left, top, width, 13);
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
        l->setFont(font);
        return l;
    };
    auto fitHeight = [](QLabel *l) {
        const int needed = QFontMetrics(l->font()).height();
        if (needed > l->height())
            l->setGeometry(l->x(), l->y() - (needed - l->height()) / 2, l->width(), needed);
    };
    auto edit = [](QWidget *parent, const char *name, int left, int top, int width) {
        auto *e = place<QLineEdit>(parent, name, left, top, width, 21);
        e->setFont(simSun13());
        return e;
    };
    auto button = [](QWidget *parent, const char *name, int left, int top, const QString &text, bool simSun) {
        auto *b = place<QPushButton>(parent, name, left, top, 75, 25);
        b->setText(text);
        if (simSun)
            b->setFont(simSun13());
        b->setAutoDefault(false);
        return b;
    };

    Label7 = label(GroupBox1, "Label7", 8, 10, 39, QStringLiteral("网址："), simSun13());
    Edit3 = edit(GroupBox1, "Edit3", 40, 9, 121);
    Label2 = label(GroupBox1, "Label2", 8, 34, 33, QStringLiteral("用户:"), simSun13());
    Edit1 = edit(GroupBox1, "Edit1", 40, 34, 121);
    Label3 = label(GroupBox1, "Label3", 8, 58, 33, QStringLiteral("密码:"), simSun13());
    Edit2 = edit(GroupBox1, "Edit2", 40, 58, 121);
    Edit2->setEchoMode(QLineEdit::Password);
    Label4 = label(GroupBox1, "Label4", 8, 82, 33, QStringLiteral("问题:"), simSun13());
    ComboBox2 = place<QComboBox>(GroupBox1, "ComboBox2", 40, 82, 121, 21);
    ComboBox2->addItems({QStringLiteral("无安全问题"), QStringLiteral("我爸爸的出生地"), QStringLiteral("我妈妈的出生地"),
                         QStringLiteral("我的小学校名"), QStringLiteral("我的中学校名"), QStringLiteral("我最喜欢的运动"),
                         QStringLiteral("我最喜欢的歌曲"), QStringLiteral("我最喜欢的电影"),
                         QStringLiteral("我最喜欢的颜色")});
    Label5 = label(GroupBox1, "Label5", 8, 106, 33, QStringLiteral("答案:"), simSun13());
    Edit4 = edit(GroupBox1, "Edit4", 40, 106, 121);
    BitBtn1 = button(GroupBox1, "BitBtn1", 40, 130, QStringLiteral("登 录"), true);
    Memo1 = place<QPlainTextEdit>(GroupBox1, "Memo1", memoMargin, clientHeight - memoMargin - memoHeight, 165,
                                  memoHeight);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFont(simSun13());

    Label1 = label(GroupBox2, "Label1", 80, 13, 177, QString(), simSun13());
    QFont boldRed = simSun13();
    boldRed.setBold(true);
    Label1->setFont(boldRed);
    Label1->setStyleSheet(QStringLiteral("color: #FF0000;"));
    Label6 = label(GroupBox2, "Label6", 4, 33, 81, QStringLiteral("统计的网址:"), nSimSun13());
    for (QLabel *l : {Label1, Label2, Label3, Label4, Label5, Label6, Label7})
        fitHeight(l);
    Edit5 = edit(GroupBox2, "Edit5", 80, 29, 385);
    BitBtn4 = button(GroupBox2, "BitBtn4", 80, 56, QStringLiteral("读取页数"), true);
    BitBtn2 = button(GroupBox2, "BitBtn2", 160, 56, QStringLiteral("开始统计"), true);
    BitBtn2->setEnabled(false);
    BitBtn6 = button(GroupBox2, "BitBtn6", 240, 56, QStringLiteral("使用说明"), true);
    BitBtn7 = button(GroupBox2, "BitBtn7", 320, 56, QStringLiteral("输出网页"), false);
    BitBtn3 = button(GroupBox2, "BitBtn3", 398, 56, QStringLiteral("BitBtn3"), false);
    BitBtn3->setVisible(false);
    DBGrid1 = place<DBGrid>(GroupBox2, "DBGrid1", 8, 88, 481, 337);
    Edit6 = place<ScratchBox>(GroupBox2, "Edit6", 368, 120, 121, 21);
    Edit7 = place<ScratchBox>(GroupBox2, "Edit7", 368, 144, 121, 21);
    Edit8 = place<ScratchBox>(GroupBox2, "Edit8", 368, 168, 121, 21);
    ComboBox1 = place<QComboBox>(GroupBox2, "ComboBox1", 5, 432, 145, 21);
    ComboBox1->addItems({ReplySchema::floorColumn, ReplySchema::userColumn});
    ComboBox1->setCurrentIndex(-1);
    Edit9 = edit(GroupBox2, "Edit9", 149, 432, 121);
    BitBtn5 = button(GroupBox2, "BitBtn5", 272, 430, QStringLiteral("查询"), false);

    // The grid: four columns titled by their fields, titles centred.
    GridFont cellFont{simSun13(), SystemColor::WindowText};
    GridFont titleFont{msSansSerif11(), SystemColor::WindowText};
    DBGrid1->setTitleFont(titleFont);
    DBGrid1->setGridFont(cellFont);
    std::vector<GridColumn> columns;
    const std::pair<QString, int> layout[] = {{ReplySchema::floorColumn, 50},
                                              {ReplySchema::userColumn, 90},
                                              {ReplySchema::contentColumn, 200},
                                              {ReplySchema::dateColumn, 110}};
    for (const auto &[field, width] : layout) {
        GridColumn column;
        column.fieldName = field;
        column.titleCaption = field;
        column.width = width;
        columns.push_back(column);
    }
    DBGrid1->setColumns(columns);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataSet(&ADOQuery1);
    DBGrid1->setDataSource(DataSource1);

    // Keyboard order: the left group first, then the right one.
    const QList<QWidget *> order{Edit3,   Edit1,   Edit2, ComboBox2, Edit4, Memo1, BitBtn1, Edit5,
                                 BitBtn4, BitBtn2, BitBtn3, DBGrid1, Edit6, Edit7, Edit8, ComboBox1,
                                 Edit9,   BitBtn5, BitBtn6, BitBtn7};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    Memo1->setTabChangesFocus(true);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { runOperation([this] { BitBtn1Click(); }); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { runOperation([this] { BitBtn4Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { runOperation([this] { BitBtn2Click(); }); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { runOperation([this] { BitBtn5Click(); }); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { runOperation([this] { BitBtn6Click(); }); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { runOperation([this] { BitBtn7Click(); }); });
    connect(Edit6, &ScratchBox::bytesChanged, this, &TForm1::Edit6Change);
    connect(DBGrid1, &DBGrid::titleClicked, this,
            [this](int column) { runOperation([this, column] { DBGrid1TitleClick(column); }); });
    connect(DBGrid1, &DBGrid::deleteRequested, this, [this] { runOperation([this] { deleteCurrentReply(); }); });
    connect(DBGrid1, &DBGrid::rowChosen, this, &TForm1::followGridRow);
    Edit9->installEventFilter(this);
    Edit3->setFocus();
}

void TForm1::FormCreate(const QString &programFile)
{
    ComboBox2->setCurrentIndex(0);
    FloorNo = -1;
    PageNo = 1;
    // The database lies beside the program, wherever it is started from.
    ADOConnection1.setDatabaseFile(QFileInfo(programFile).absoluteDir().filePath(QStringLiteral("data.mdb")));
    // Centred on the desktop when first shown.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(clientWidth / 2, clientHeight / 2));
    }
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        firstActivation();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_activatedOnce)
        return;
    // The main window takes the focus when it is first shown. Where the desktop does not hand it over
    // (no window manager, focus-stealing prevention) the window still counts as activated then.
    activateWindow();
    QTimer::singleShot(0, this, &TForm1::firstActivation);
}

void TForm1::firstActivation()
{
    if (m_activatedOnce)
        return;
    m_activatedOnce = true;
    // Opened once the activation has been handled, so an error box does not nest inside it.
    QTimer::singleShot(0, this, [this] { runGuarded([this] { FormActivate(); }); });
}

void TForm1::FormActivate()
{
    if (!ADOQuery1.active()) {
        if (ADOQuery1.sql().isEmpty())
            ADOQuery1.setSql(ReplySql::allReplies().sql);
        ADOQuery1.open();
    }
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!GroupBox1)
        return;
    GroupBox1->setGeometry(0, 0, leftGroupWidth, height());
    GroupBox2->setGeometry(leftGroupWidth, 0, qMax(0, width() - leftGroupWidth), height());
    Memo1->setGeometry(memoMargin, height() - memoMargin - memoHeight, 165, memoHeight);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the search box searches; the key still reaches the box.
    if (watched == Edit9 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            runOperation([this] { BitBtn5Click(); });
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::runOperation(const std::function<void()> &handler)
{
    if (m_busy)
        return;
    m_busy = true;
    runGuarded(handler);
    m_busy = false;
}

void TForm1::runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const OperationCancelled &) {
        // The program is quitting.
    } catch (const AppError &error) {
        reportError(error.message());
    } catch (const std::exception &error) {
        reportError(QString::fromUtf8(error.what()));
    }
}

void TForm1::reportError(const QString &message)
{
    m_prompts.showError(this, m_title, ErrorReport::withFullStop(message));
}

void TForm1::log(const QString &line)
{
    Memo1->appendPlainText(line);
}

QByteArray TForm1::fetch(const QByteArray &address)
{
    QByteArray body;
    const CancelToken cancel;
    BackgroundWait::run([&] { body = IdHTTP1.get(address, cancel); }, [cancel] { cancel.cancel(); });
    return body;
}

QByteArray TForm1::postForm(const QByteArray &address, const QList<QByteArray> &form)
{
    QByteArray body;
    const CancelToken cancel;
    BackgroundWait::run([&] { body = IdHTTP1.post(address, form, cancel); }, [cancel] { cancel.cancel(); });
    return body;
}

void TForm1::BitBtn1Click()
{
    // Every input is read once, before any wait: the window takes typing while the forum answers.
    const int question = ComboBox2->currentIndex();
    const QString questionText = ComboBox2->currentText();
    const QString baseAddress = Edit3->text();
    const QString user = Edit1->text();
    const QString password = Edit2->text();
    const QString answer = Edit4->text();
    try {
        const QList<QByteArray> form =
            ForumPages::loginForm(baseAddress, user, password, question, questionText, answer);
        if (!isBlank(user) && !isBlank(password))
            postForm(ForumPages::loginAddress(baseAddress), form);
        else
            log(QStringLiteral("请填写完整!"));
        const QByteArray frontPage = fetch(Gbk::encode(baseAddress));
        if (ForumPages::showsSignedInMember(frontPage))
            log(user + QStringLiteral(" 登录成功!"));
        else
            log(user + QStringLiteral("登录失败,请检查!"));
    } catch (const AppError &) {
        m_prompts.showWarning(this, QStringLiteral("信息提示"), QStringLiteral("提交地址有误！！"));
    }
}

void TForm1::BitBtn4Click()
{
    if (isBlank(Edit5->text()))
        return;
    Edit5->setText(ForumPages::withoutHtmlSuffix(Edit5->text()));
    Edit5->setEnabled(false);
    const QByteArray page = fetch(ForumPages::pageAddress(Edit5->text(), PageNo));
    if (!ForumPages::isArchivePage(page))
        return;
    const QString caption = ForumPages::pageCountCaption(ForumPages::pageCountText(page));
    Label1->setText(caption);
    log(caption);
    log(QStringLiteral("楼主是:") + Gbk::decode(ForumPages::openingPoster(page)));
    BackgroundWait::pause(m_pageCountPauseMs);
    BitBtn2->setEnabled(true);
    BitBtn4->setEnabled(false);
}

void TForm1::BitBtn2Click()
{
    // Page after page in a loop: the finishing step decides whether the next page follows.
    do {
        harvestPage();
    } while (BitBtn3Click());
}

void TForm1::harvestPage()
{
    const QByteArray page = fetch(ForumPages::pageAddress(Edit5->text(), PageNo));
    const std::vector<std::string_view> lines = splitPageLines(bytesView(page));
    log(QStringLiteral("正在统计第%1页").arg(PageNo));
    PendingReply pending(*this);
    scanReplies(lines, pending);
}

bool TForm1::BitBtn3Click()
{
    const int total = ForumPages::pageTotal(Label1->text());
    if (PageNo < total) {
        ++PageNo;
        return true;
    }
    log(QStringLiteral("统计已结束!!"));
    return false;
}

void TForm1::Edit6Change()
{
    if (!Gbk::trimmed(Edit6->bytes()).isEmpty())
        ++FloorNo;
}

void TForm1::AppendReply()
{
    appendReply(ADOQuery1, FloorNo, Edit6->bytes(), Edit7->bytes(), Edit8->bytes());
}

void TForm1::BitBtn5Click()
{
    const QString text = Edit9->text();
    if (isBlank(text))
        return;
    const int column = ComboBox1->currentIndex();
    ADOQuery1.close();
    const ReplySql::Query query = ReplySql::search(column, text);
    ADOQuery1.setSql(query.sql, query.parameters);
    ADOQuery1.open();
    ADOQuery1.first();
}

void TForm1::BitBtn6Click()
{
    QDesktopServices::openUrl(instructionsAddress(m_programFile));
}

void TForm1::DBGrid1TitleClick(int column)
{
    SortGridByTitle(*DBGrid1, column);
}

void TForm1::BitBtn7Click()
{
    const QString caption = QStringLiteral("统计") + ComboBox1->currentText() + QStringLiteral("包含") + Edit9->text()
        + QStringLiteral("的结果");
    const std::optional<QString> fileName =
        m_prompts.saveFileName(this, QStringLiteral("HTML File(*.html)|*.html"), QStringLiteral("list.htm"));
    if (!fileName)
        return;
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    bool written = false;
    try {
        QSaveFile file(*fileName);
        // Written through a temporary file, so a failure leaves any earlier file as it was.
        written = file.open(QIODevice::WriteOnly) && GridToHtml(*DBGrid1, file, caption) && file.commit();
    } catch (const AppError &) {
        written = false;
    }
    log(written ? QStringLiteral("输出网页格式成功!!") : QStringLiteral("输出网页格式失败!!"));
}

void TForm1::deleteCurrentReply()
{
    if (m_prompts.confirm(this, QStringLiteral("Delete record?")))
        ADOQuery1.deleteRecord();
    // The confirmation was a window of the program: coming back to the main window activates it again.
    FormActivate();
}

void TForm1::followGridRow(int row)
{
    if (m_busy) {
        // Rows stay where an operation put them until it ends.
        DBGrid1->showCurrentRow();
        return;
    }
    runGuarded([this, row] { ADOQuery1.moveTo(row); });
}
