/*
 * Builds the main window and ties its boxes, buttons, grid and log to the forum, the reply table
 * and the thread walk. What the user starts goes through runOperation, which lets one operation
 * run at a time, and then runGuarded, which turns exceptions into log lines and message boxes. A
 * walk takes two steps: BitBtn4Click opens the address and enables BitBtn2, whose click walks the
 * thread under a lock; anotherThread leads back to the start. Between the steps m_walk holds the
 * thread and its position. Log lines gather in m_logLines and reach the memo in batches.
 */
#include "app/Unit1.h"

#include "app/AutoUpdater.h"
#include "app/BackgroundNews.h"
#include "app/DeadlinePrompt.h"
#include "app/EditsWindow.h"
#include "app/ProfilesWindow.h"
#include "harvest/BrowserSession.h"
#include "forum/HttpClient.h"
#include "app/ErrorReport.h"
#include "app/FormControls.h"
#include "app/FormLook.h"
#include "app/ProgramHelp.h"
#include "app/ScratchBox.h"
#include "app/StatsWindow.h"
#include "app/TableExport.h"
#include "app/ThreadSelector.h"
#include "common/UpdateThrottle.h"
#include "app/UserPrompts.h"
#include "common/AppError.h"
#include "common/BackgroundWait.h"
#include "common/EventPump.h"
#include "common/FailureKinds.h"
#include "common/Gbk.h"
#include "forum/ForumPages.h"
#include "forum/ThreadReader.h"
#include "gridtools/DBFunctions.h"
#include "gridtools/DBGrid.h"
#include "gridtools/GridTable.h"
#include "harvest/ThreadOpening.h"
#include "harvest/WalkOpening.h"
#include "harvest/ThreadWalk.h"
#include "harvest/WalkSettings.h"
#include "harvest/WalkTexts.h"
#include "harvest/UpdateSchedule.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/ReplySchema.h"
#include "harvest/LockedWalk.h"
#include "store/WalkLock.h"
#include "store/WalkStore.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>

namespace {

constexpr int leftGroupWidth = 169;
constexpr int memoHeight = 296;
constexpr int memoMargin = 2;

// Also used for a window that is already open: show() alone would leave it behind the others, so
// it is raised and activated as well.
void showToolWindow(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

TForm1::TForm1(HttpClient &http, ADOConnection &connection, ADODataSet &query, UserPrompts &prompts,
               WalkStore &walkStore, WalkSettings &settings, const QString &programFile, QWidget *parent)
    : QMainWindow(parent), IdHTTP1(http), m_forum(http), ADOConnection1(connection), ADOQuery1(query),
      m_listing(query), m_prompts(prompts), m_walkStore(walkStore), m_settings(settings), DataSource1(new DataSource(this)),
      m_title(ErrorReport::applicationTitle(programFile)), m_programFile(programFile)
{
    setObjectName(QStringLiteral("Form1"));
    // Made before the objects below, since log() uses the throttle without testing for it.
    m_logShown = new UpdateThrottle(100, [this] { showLogLines(); }, this);
    m_prompts.keepSaveFolderIn([this] { return m_settings.saveFolder(); },
                               [this](const QString &folder) { m_settings.setSaveFolder(folder); });
    m_walk = new ThreadWalk(*this, m_forum, ADOQuery1, m_walkStore, this);
    m_news = new BackgroundNews(*this);
    buildControls();
    buildMenusAndStatusBar();
    // Comes last: it sets ComboBox2, which buildControls makes, and resets the walk made above.
    FormCreate(programFile);
}

TForm1::~TForm1() = default;

void TForm1::buildControls()
{
    setWindowTitle(QStringLiteral("Vantorel"));
    setWindowIcon(makeWindowIcon());
    setFont(msSansSerif11());
    // The client area keeps its fixed layout; the menu bar and the status bar lie around it.
    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    m_clientArea->setBackgroundRole(QPalette::Button);
    m_clientArea->setAutoFillBackground(true);
    // The fixed layout has no layout manager, so the resize events of this widget are what moves
    // the groups, through eventFilter.
    m_clientArea->installEventFilter(this);
    setCentralWidget(m_clientArea);

    GroupBox1 = place<QGroupBox>(m_clientArea, "GroupBox1", 0, 0, leftGroupWidth, clientHeight);
    GroupBox2 = place<QGroupBox>(m_clientArea, "GroupBox2", leftGroupWidth, 0, clientWidth - leftGroupWidth,
                                 clientHeight);

    Label7 = placeLabel(GroupBox1, "Label7", 8, 10, 39, QStringLiteral("网址："), simSun13());
    Edit3 = placeEdit(GroupBox1, "Edit3", 40, 9, 121);
    Label2 = placeLabel(GroupBox1, "Label2", 8, 34, 33, QStringLiteral("用户:"), simSun13());
    Edit1 = placeEdit(GroupBox1, "Edit1", 40, 34, 121);
    Label3 = placeLabel(GroupBox1, "Label3", 8, 58, 33, QStringLiteral("密码:"), simSun13());
    Edit2 = placeEdit(GroupBox1, "Edit2", 40, 58, 121);
    Edit2->setEchoMode(QLineEdit::Password);
    Label4 = placeLabel(GroupBox1, "Label4", 8, 82, 33, QStringLiteral("问题:"), simSun13());
    ComboBox2 = place<QComboBox>(GroupBox1, "ComboBox2", 40, 82, 121, 21);
    ComboBox2->addItems(ForumPages::securityQuestions());
    Label5 = placeLabel(GroupBox1, "Label5", 8, 106, 33, QStringLiteral("答案:"), simSun13());
    Edit4 = placeEdit(GroupBox1, "Edit4", 40, 106, 121);
    BitBtn1 = placeButton(GroupBox1, "BitBtn1", 40, 130, QStringLiteral("登 录"), true);
    Memo1 = place<QPlainTextEdit>(GroupBox1, "Memo1", memoMargin, clientHeight - memoMargin - memoHeight, 165,
                                  memoHeight);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFont(simSun13());

    Label1 = placeLabel(GroupBox2, "Label1", 80, 13, 177, QString(), simSun13());
    QFont boldRed = simSun13();
    boldRed.setBold(true);
    Label1->setFont(boldRed);
    Label1->setStyleSheet(QStringLiteral("color: #FF0000;"));
    Label6 = placeLabel(GroupBox2, "Label6", 4, 33, 81, QStringLiteral("统计的网址:"), nSimSun13());
    for (QLabel *l : {Label1, Label2, Label3, Label4, Label5, Label6, Label7})
        fitLabelHeight(l);
    Edit5 = placeEdit(GroupBox2, "Edit5", 80, 29, 385);
    BitBtn4 = placeButton(GroupBox2, "BitBtn4", 80, 56, QStringLiteral("读取页数"), true);
    BitBtn2 = placeButton(GroupBox2, "BitBtn2", 160, 56, QStringLiteral("开始统计"), true);
    // Stays disabled until BitBtn4Click has opened a thread for the walk.
    BitBtn2->setEnabled(false);
    BitBtn6 = placeButton(GroupBox2, "BitBtn6", 240, 56, QStringLiteral("使用说明"), true);
    BitBtn7 = placeButton(GroupBox2, "BitBtn7", 320, 56, QStringLiteral("输出网页"), false);
    BitBtn3 = placeButton(GroupBox2, "BitBtn3", 398, 56, QStringLiteral("BitBtn3"), false);
    BitBtn3->setVisible(false);
    DBGrid1 = place<DBGrid>(GroupBox2, "DBGrid1", 8, 88, 481, 337);
    Edit6 = place<ScratchBox>(GroupBox2, "Edit6", 368, 120, 121, 21);
    Edit7 = place<ScratchBox>(GroupBox2, "Edit7", 368, 144, 121, 21);
    Edit8 = place<ScratchBox>(GroupBox2, "Edit8", 368, 168, 121, 21);
    ComboBox1 = place<QComboBox>(GroupBox2, "ComboBox1", 5, 432, 145, 21);
    // The order matters: the index goes to the search as the column number, 0 for the floor and 1
    // for the user name.
    ComboBox1->addItems({ReplySchema::floorColumn, ReplySchema::userColumn});
    // No column is picked at first; the index -1 makes the search look in either column.
    ComboBox1->setCurrentIndex(-1);
    Edit9 = placeEdit(GroupBox2, "Edit9", 149, 432, 121);
    BitBtn5 = placeButton(GroupBox2, "BitBtn5", 272, 430, QStringLiteral("查询"), false);

    setUpReplyGrid(*DBGrid1);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataSet(&ADOQuery1);
    DBGrid1->setDataSource(DataSource1);

    // Keyboard order: the left group first, then the right one.
    const QList<QWidget *> order{Edit3,   Edit1,   Edit2, ComboBox2, Edit4, Memo1, BitBtn1, Edit5,
                                 BitBtn4, BitBtn2, BitBtn3, DBGrid1, Edit6, Edit7, Edit8, ComboBox1,
                                 Edit9,   BitBtn5, BitBtn6, BitBtn7};
    // setTabOrder links one pair at a time, so the pairs must be set from first to last to form
    // one chain.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    Memo1->setTabChangesFocus(true);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { runOperation([this] { BitBtn1Click(); }); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { runOperation([this] { BitBtn4Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { runOperation([this] { BitBtn2Click(); }); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { runOperation([this] { BitBtn5Click(); }); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { runOperation([this] { BitBtn6Click(); }); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { runOperation([this] { BitBtn7Click(); }); });
    connect(DBGrid1, &DBGrid::titleClicked, this,
            [this](int column) { runOperation([this, column] { DBGrid1TitleClick(column); }); });
    connect(DBGrid1, &DBGrid::deleteRequested, this, [this] { runOperation([this] { deleteCurrentReply(); }); });
    // Connected without runOperation, because followGridRow has to act while an operation runs
    // too: it then puts the current row back.
    connect(DBGrid1, &DBGrid::rowChosen, this, &TForm1::followGridRow);
    Edit9->installEventFilter(this);
    Edit3->setFocus();
}

void TForm1::FormCreate(const QString &programFile)
{
    ComboBox2->setCurrentIndex(0);
    m_walk->reset(); // floor -1, page 1
    // The database lies beside the program, wherever it is started from.
    ADOConnection1.setDatabaseFile(QFileInfo(programFile).absoluteDir().filePath(QStringLiteral("data.mdb")));
    // Centred on the desktop when first shown.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Half the window's size off the centre gives its top left corner. On an area 1000 wide
        // from 0, the centre is 499 and a window 600 wide starts at 199.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TForm1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Runs at every activation, whereas firstActivation below does its work only once.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_news->seen();
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        firstActivation();
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_activatedOnce)
        return;
    // The main window takes the focus when it is first shown. Where the desktop does not hand it over
    // (no window manager, focus-stealing prevention) the window still counts as activated then.
    activateWindow();
    // Queued, so it runs after the show event has been handled. If the activation arrives first
    // through changeEvent, this call finds the flag set and does nothing.
    QTimer::singleShot(0, this, &TForm1::firstActivation);
}

void TForm1::firstActivation()
{
    if (m_activatedOnce)
        return;
    // Set before the opening is queued, so that changeEvent and showEvent together cannot queue it
    // twice.
    m_activatedOnce = true;
    // Opened once the activation has been handled, so an error box does not nest inside it.
    QTimer::singleShot(0, this, [this] { runGuarded([this] { FormActivate(); }); });
}

// Runs after the first activation and again after each request to delete a reply. With the query
// already open it does nothing, so repeated calls are harmless to the grid's position.
void TForm1::FormActivate()
{
    if (!ADOQuery1.active()) {
        m_listing.open();
        // The selector comes after the listing is open, since its refresh asks the listing for the
        // number of rows.
        m_threadSelector->refresh();
        // Replies still show from a database this user cannot change; said once, before anything fails on it.
        if (!ADOConnection1.writable())
            m_prompts.showWarning(this, m_title, ADOConnection1.unwritableMessage());
    }
}

// Keeps the left group's width and gives the right group the rest. The memo keeps its size and
// hangs from the bottom: at a height of 460 its top lies at 460 - 2 - 296 = 162.
void TForm1::layOutClientArea()
{
    const int w = m_clientArea->width();
    const int h = m_clientArea->height();
    GroupBox1->setGeometry(0, 0, leftGroupWidth, h);
    // In a window narrower than the left group the width is held at 0 instead of going negative.
    GroupBox2->setGeometry(leftGroupWidth, 0, qMax(0, w - leftGroupWidth), h);
    Memo1->setGeometry(memoMargin, h - memoMargin - memoHeight, 165, memoHeight);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed before the groups are made, so a resize may come while GroupBox1 is
    // still null.
    if (watched == m_clientArea && event->type() == QEvent::Resize && GroupBox1)
        layOutClientArea();
    // Enter in the search box searches; the key still reaches the box.
    if (watched == Edit9 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            runOperation([this] { BitBtn5Click(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

// The guard is outside and the error handling inside: a failure's box is shown while the operation
// still counts as running, so nothing else can start behind the box.
void TForm1::runOperation(const std::function<void()> &handler)
{
    // Refused while another operation runs, in this window or the statistics window.
    m_operations.run([&] { runGuarded(handler); });
}

// Called on its own for work that needs its errors shown but does not take the guard, such as
// opening the table or following the grid's row.
void TForm1::runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const OperationCancelled &) {
        // The program is quitting.
    } catch (const AppError &error) {
        // The one table of failures says how the box shows each kind, as it says the command line's status; the
        // log keeps the failure's line as the command line prints it, after the box is gone.
        const QString message = m_browserSession ? BrowserSession::failureText(error) : error.message();
        log(oneLine(message));
        // The throttle may still hold the line back, so it is written out before the box waits for
        // the user.
        m_logShown->flush();
        // The kind of failure decides whether the box takes the message unchanged or with a full
        // stop added. The log line above has neither treatment, only the folding into one line.
        m_prompts.showError(this, m_title, failureFace(error.kind()).boxAsItStands ? message : ErrorReport::withFullStop(message));
    } catch (const std::exception &error) {
        // Other exceptions get a box but no log line of their own.
        reportError(QString::fromUtf8(error.what()));
    }
}

void TForm1::reportError(const QString &message)
{
    m_logShown->flush(); // the log tells what led to the error
    m_prompts.showError(this, m_title, ErrorReport::withFullStop(message));
}

// Writes one line for each fault; with an empty list the log is left alone.
void TForm1::logProfileFaults(const std::vector<EngineFileError> &faults)
{
    for (const EngineFileError &fault : faults)
        log(profileFaultText(fault) + QStringLiteral("（没有用它）"));
}

// Only collects the line and asks for a repaint, so a walk that logs quickly does not update the
// memo for every line. Code about to open a box should flush m_logShown first.
void TForm1::log(const QString &line)
{
    m_logLines << line;
    m_logShown->request();
}

void TForm1::showLogLines()
{
    // One append for the whole batch, in the order the lines were logged. Clearing afterwards
    // keeps the next batch from repeating them.
    Memo1->appendPlainText(m_logLines.join(u'\n'));
    m_logLines.clear();
}

void TForm1::showPageCount(const QString &caption)
{
    Label1->setText(caption);
}

// Hands over the raw bytes of the reply being read, without decoding them here.
void TForm1::showPending(const PendingBytes &pending)
{
    Edit6->setBytes(pending.name);
    Edit7->setBytes(pending.content);
    Edit8->setBytes(pending.date);
}

void TForm1::BitBtn1Click()
{
    // Every input is read once, before any wait: the window takes typing while the forum answers.
    const ThreadOpening::Login login{Edit3->text(), Edit1->text(),          Edit2->text(),
                                     ComboBox2->currentIndex(), ComboBox2->currentText(), Edit4->text()};
    try {
        // signIn does its requests and logging through the functions given here, so it needs to
        // know neither the window nor the HTTP client.
        ThreadOpening::signIn(
            login, [this](const QByteArray &address) { return m_forum.get(address); },
            [this](const QByteArray &address, const QList<QByteArray> &form) { return m_forum.post(address, form); },
            [this](const QString &line) { log(line); });
    } catch (const AppError &) {
        // An AppError ends here in one fixed warning, so runGuarded neither logs it nor shows its
        // own text. Other exceptions pass on to runGuarded.
        m_prompts.showWarning(this, QStringLiteral("信息提示"), QStringLiteral("提交地址有误！！"));
    }
}

void TForm1::BitBtn4Click()
{
    if (Gbk::isBlank(Edit5->text()))
        return;
    // The completed address is written back, so that later readers of the box, such as
    // addressThread and sessionForum, start from the same text.
    Edit5->setText(typedThreadAddress(Edit5->text()));
    // Locked because the window still takes typing while the forum answers, and the address must
    // not change under the read.
    Edit5->setEnabled(false);
    // A session the user kept from the browser for this forum serves without asking again.
    if (!m_browserSession) {
        if (const auto recalled = BrowserSession::recall(IdHTTP1, Edit5->text())) {
            // The flag lasts for the rest of the run, so a later thread does not look up the kept
            // session again.
            m_browserSession = true;
            log(BrowserSession::handedLine(*recalled));
        }
    }
    // The address can be corrected after a read that failed or found no archive page.
    auto addressOpen = qScopeGuard([this] { Edit5->setEnabled(true); });
    WalkOpening::Faces faces;
    faces.fetch = [this](const QByteArray &address) { return m_forum.getPage(address); };
    faces.log = [this](const QString &line) { log(line); };
    faces.beforeQuestion = [this] { BackgroundWait::pause(m_pageCountPauseMs); };
    faces.ask = [this](const SavedWalk &saved) {
        // The question waits for the user, so the lines leading up to it are shown first.
        m_logShown->flush();
        const int choice = m_prompts.choose(this, m_title, WalkTexts::continuationQuestion(saved),
                                            WalkTexts::continuationAnswers(), 0);
        // Only the second answer, index 1, starts again. Every other value continues, so the saved
        // progress is given up only on an explicit choice.
        return choice == 1 ? WalkOpening::Answer::StartAgain : WalkOpening::Answer::Continue;
    };
    // Without an opened thread the buttons keep their state and the scope guard unlocks the
    // address, ready for another try.
    if (!WalkOpening::open(*m_walk, m_walkStore, Edit5->text(), faces))
        return;
    // From here the address stays locked, because it belongs to the opened walk; anotherThread
    // unlocks it.
    addressOpen.dismiss();
    BitBtn2->setEnabled(true);
    BitBtn4->setEnabled(false);
}

void TForm1::BitBtn2Click()
{
    // With false, a thread held by another walker is reported in a box here and not thrown.
    walkThread(false);
}

// Walks the opened thread under its lock. If another walker holds the thread, refusalThrows
// decides: true passes the error to the caller, false shows it and returns false. Every other
// AppError is thrown on in both cases.
bool TForm1::walkThread(bool refusalThrows)
{
    // The rows a walk stores show in the grid: a grid limited to another thread shows this one instead.
    m_threadSelector->showThread(m_walk->threadKey());
    // Pace and retry are read from the settings at each start, so a change counts from the next
    // walk on.
    m_walk->setPace(m_settings.pace());
    m_walk->setRetryOnError(m_settings.retryOnError());
    // One walker of a thread at a time, whichever program.
    try {
        runLocked(ADOConnection1, m_walk->threadKey(), m_walk->thread(), QStringLiteral("Vantorel"), [this] {
            // A scope guard, so the counts in the selector are brought up to date even when run()
            // throws after storing some rows.
            const auto selector = qScopeGuard([this] { m_threadSelector->refresh(); });
            m_walk->run();
        });
    } catch (const AppError &error) {
        if (refusalThrows || error.kind() != ErrorKind::ThreadBusy)
            throw;
        reportError(error.message());
        return false;
    }
    return true;
}

// Gives the key of the thread in the address box, or an empty string for a blank box, which
// callers take as no thread.
QString TForm1::addressThread() const
{
    return Gbk::isBlank(Edit5->text()) ? QString() : threadKeyOfAddress(Edit5->text());
}

void TForm1::setDeadline()
{
    const QString thread = addressThread();
    if (thread.isEmpty()) {
        m_prompts.showWarning(this, m_title, QStringLiteral("请先在“统计的网址”里填入帖子的地址"));
        return;
    }
    // Two kinds of nothing differ here: no value means the user gave up and the old deadline
    // stays, while an empty string is an answer and means no limit.
    const std::optional<QString> kept = askDeadline(m_prompts, this, m_title, m_walkStore.deadline(thread));
    if (!kept)
        return;
    // Stored first, because showDeadline below reads the deadline back from the store.
    m_walkStore.setDeadline(thread, *kept);
    log(QStringLiteral("截止时间：%1").arg(kept->isEmpty() ? QStringLiteral("不限") : *kept));
    m_autoUpdater->deadlineChanged();
    showDeadline();
}

// Marks by the deadline of the thread in the address box, not of the thread chosen in the
// selector. Without an address the grid gets an empty deadline.
void TForm1::showDeadline()
{
    const QString thread = addressThread();
    DBGrid1->setLateAfter(ReplySchema::dateColumn, thread.isEmpty() ? QString() : m_walkStore.deadline(thread));
}

// Opens and walks in one go, without questions, and returns the number of replies stored. A blank
// address or a refused walk reaches the caller as an exception, not as a box.
int TForm1::updateThread()
{
    // The thread in the address box, continued as 继续 does; the page count read from the page it goes on at.
    if (Gbk::isBlank(Edit5->text()))
        throw AppError(QStringLiteral("“统计的网址”是空的"), ErrorKind::Usage);
    WalkOpening::Faces faces;
    faces.fetch = [this](const QByteArray &address) { return m_forum.getPage(address); };
    faces.log = [this](const QString &line) { log(line); };
    // A saved walk is continued without asking, so the update can run with nobody at the screen.
    faces.ask = [](const SavedWalk &) { return WalkOpening::Answer::Continue; };
    WalkOpening::openOrFail(*m_walk, m_walkStore, typedThreadAddress(Edit5->text()), faces);
    int stored = 0;
    const QMetaObject::Connection counted =
        connect(m_walk, &ThreadWalk::finished, this, [&stored](const WalkProgress &progress) { stored = progress.stored; });
    // The connected function writes to the local variable stored. m_walk outlives this call, so
    // the connection must be cut on every way out, exceptions included.
    const auto disconnectCount = qScopeGuard([&] { disconnect(counted); });
    // With true, a busy thread is thrown on, so the lines below run only after a walk that took
    // place.
    walkThread(true);
    // The rows the update added (the grid's last ones) stand out; a window in the background says how many in
    // its title.
    const int rows = ADOQuery1.active() ? ADOQuery1.recordCount() : 0;
    // With 250 rows and 10 stored, the marking starts at row 240 and covers 10. The second test
    // keeps the start from going negative where the grid shows fewer rows than were stored, or
    // none because the query is closed.
    if (stored > 0 && rows >= stored)
        DBGrid1->markRows(rows - stored, stored);
    showDeadline();
    m_news->repliesStored(stored);
    return stored;
}

void TForm1::BitBtn5Click()
{
    const QString text = Edit9->text();
    // A blank text starts no search, so the rows shown stay as they are.
    if (Gbk::isBlank(text))
        return;
    m_threadSelector->search(ComboBox1->currentIndex(), ComboBox1->currentText(), text);
}

void TForm1::BitBtn6Click()
{
    QDesktopServices::openUrl(ProgramHelp::instructionsAddress(m_programFile));
}

void TForm1::DBGrid1TitleClick(int column)
{
    SortGridByTitle(*DBGrid1, column);
}

void TForm1::BitBtn7Click()
{
    const QString caption = QStringLiteral("统计") + ComboBox1->currentText() + QStringLiteral("包含") + Edit9->text()
        + QStringLiteral("的结果");
    const QString outcome = exportGridAsWebPage(m_prompts, this, *DBGrid1, caption);
    // An empty outcome means there is nothing to report, so the log gets no empty line.
    if (!outcome.isEmpty())
        log(outcome);
}

// The window is made at the first call and kept; later calls refresh it. Its sources are
// functions, so each refresh reads the choice and the records as they stand then, not as they were
// when it was made.
void TForm1::openStatistics()
{
    if (!m_statsWindow) {
        auto *stats = new StatsWindow(m_prompts, m_operations, htmlLookOf(*DBGrid1),
                                      [this] { return m_threadSelector->statsRows(); }, this);
        stats->setThreadSource({[this] {
                                    QStringList threads;
                                    for (const WalkedThread &thread : m_walkStore.threads())
                                        threads << thread.thread;
                                    return threads;
                                },
                                [this](const QString &thread) { return PublicDraw::storedReplies(ADOConnection1, thread); }});
        m_statsWindow = stats;
    } else {
        // The cast holds because only this method fills m_statsWindow, and with a StatsWindow.
        static_cast<StatsWindow *>(m_statsWindow.data())->refresh();
    }
    showToolWindow(m_statsWindow);
}

// The GridTable is a temporary that lives until the export call returns. That is enough here,
// unlike in TableWindow::exportRow, whose buttons keep referring to their table.
void TForm1::exportGrid(TableFormat format)
{
    // What the grid shows, through the writers every table goes through.
    const ExportOutcome outcome = exportCellTable(m_prompts, this, GridTable(*DBGrid1), QStringLiteral("回复"),
                                                  QString(), format, htmlLookOf(*DBGrid1));
    if (!outcome.chosen())
        return;
    // The narrow log takes the file's name; the status bar has room for the whole path.
    log(outcome.shortLine);
    // The message leaves the status bar after 15 seconds; the short line stays in the log.
    statusBar()->showMessage(outcome.longLine, 15000);
}

// The thread's address goes before the forum's, so with both boxes filled the login belongs to the
// thread's forum. With both blank it throws a usage error instead of returning an empty address.
QString TForm1::sessionForum() const
{
    // The forum of the thread in the box, else of the forum's address.
    const QString forum = !Gbk::isBlank(Edit5->text()) ? typedThreadAddress(Edit5->text()) : Edit3->text().trimmed();
    if (Gbk::isBlank(forum))
        throw AppError(QStringLiteral("先填上统计的网址（或论坛的网址）：浏览器的登录只属于那个论坛"), ErrorKind::Usage);
    return forum;
}

void TForm1::useBrowserSession()
{
    // Settled before the user is asked for anything, so a missing address fails before the cookies
    // are pasted.
    const QString forum = sessionForum();
    const std::optional<UserPrompts::BrowserSessionGiven> given = m_prompts.browserCookies(this);
    if (!given)
        return;
    const BrowserSession::Handed handed = BrowserSession::hand(IdHTTP1, given->text, forum, given->keep);
    // Set only after the hand-over has returned; if it throws, failures keep their ordinary
    // wording.
    m_browserSession = true;
    log(BrowserSession::handedLine(handed));
}

void TForm1::forgetBrowserSession()
{
    const QString forum = sessionForum();
    // Removes only what was kept for later runs. m_browserSession stays set, because the cookies
    // already handed over go on working in this one.
    BrowserSession::forget(forum);
    log(QStringLiteral("系统的密码库里不再有 %1 的浏览器登录（这次运行已交出的仍然有效）").arg(QUrl(forum).host()));
}

void TForm1::openProfiles()
{
    if (!m_profilesWindow) {
        // The address is given as a function, so the window reads the box when it needs it.
        // Opening it again only brings it to the front, with no refresh.
        m_profilesWindow = new ProfilesWindow(
            m_prompts, m_operations, htmlLookOf(*DBGrid1), [this] { return Edit5->text(); },
            [this](const QByteArray &address) { return m_forum.getPage(address); }, this);
    }
    showToolWindow(m_profilesWindow);
}

void TForm1::openEdits()
{
    if (!m_editsWindow) {
        auto listing = [this] {
            // Thread edits and their description come from one call, so the caption fits the rows
            // even if the choice changes later.
            auto [edits, description] = m_threadSelector->edits();
            return EditsWindow::Listing{std::move(edits), description};
        };
        m_editsWindow = new EditsWindow(m_prompts, m_operations, htmlLookOf(*DBGrid1), listing, this);
    } else {
        static_cast<EditsWindow *>(m_editsWindow.data())->refresh();
    }
    showToolWindow(m_editsWindow);
}

// Undoes what BitBtn4Click set up: the address is free and empty, reading is possible and walking
// is not. The walk loses its page count, position and thread; stored replies are left alone.
void TForm1::anotherThread()
{
    m_walk->setPageCount(QString());
    Edit5->setEnabled(true);
    Edit5->clear();
    BitBtn4->setEnabled(true);
    BitBtn2->setEnabled(false);
    m_walk->reset();
    m_walk->setThread(QString());
}

void TForm1::clearAllReplies()
{
    if (!m_prompts.confirm(this, QStringLiteral("删除表中全部回复和保存的统计进度？")))
        return;
    // Another program in the middle of a walk would go on storing rows into the emptied table, so
    // clearing is refused while one holds a lock.
    if (const std::optional<WalkLock::Holder> other = WalkLock::anyOtherHolder(ADOConnection1)) {
        reportError(QStringLiteral("另一个程序正在统计(%1，进程 %2)，现在不能清空。").arg(other->program).arg(other->pid));
        return;
    }
    m_walkStore.clearAll();
    // Every thread starts again at page 1 with the labels of a fresh walk.
    m_walk->reset();
    // The reload must come before the selector's refresh, which takes its total from the listing
    // and would otherwise show the old number of rows.
    m_listing.reload();
    m_threadSelector->refresh();
}

void TForm1::aboutVantorel()
{
    m_prompts.showInformation(this, QStringLiteral("关于 Vantorel"), ProgramHelp::aboutText());
}

void TForm1::deleteCurrentReply()
{
    if (m_prompts.confirm(this, QStringLiteral("Delete record?"))) {
        ADOQuery1.deleteRecord();
        // The deleted row lowers the counts in the entries, so they are built again.
        m_threadSelector->refresh();
    }
    // The confirmation was a window of the program: coming back to the main window activates it again.
    FormActivate();
}

void TForm1::followGridRow(int row)
{
    // The grid reports a row the user picked. During an operation the query must not move, so the
    // grid is set back to the query's row; otherwise the query follows the grid.
    if (m_operations.busy()) {
        // Rows stay where an operation put them until it ends.
        DBGrid1->showCurrentRow();
        return;
    }
    runGuarded([this, row] { ADOQuery1.moveTo(row); });
}
