#pragma once

#include "app/OperationGuard.h"
#include "export/ExportFormats.h"
#include "forum/ForumEngine.h"
#include "harvest/ForumAccess.h"
#include "harvest/WalkHost.h"
#include "store/ReplyListing.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class ADOConnection;
class AutoUpdater;
class ADODataSet;
class DataSource;
class DBGrid;
class HttpClient;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class BackgroundNews;
class ScratchBox;
class ThreadSelector;
class UpdateThrottle;
class WalkStatusBar;
class ThreadWalk;
class UserPrompts;
class WalkSettings;
class WalkStore;
struct WalkProgress;

// The main window: the forum and login fields, the log, the thread controls, the reply grid and the search row
// in its client area, with a menu bar above and a status bar below. Every operation runs from one of its
// handlers; while one runs, the others stay closed.
class TForm1 : public QMainWindow, private WalkHost
{
    Q_OBJECT

public:
    // The client area's size, as the form lays it out; the bars around it add to the window's.
    static constexpr int clientWidth = 658;
    static constexpr int clientHeight = 458;
    TForm1(HttpClient &http, ADOConnection &connection, ADODataSet &query, UserPrompts &prompts, WalkStore &walkStore,
           WalkSettings &settings, const QString &programFile, QWidget *parent = nullptr);
    ~TForm1() override;

    bool operationRunning() const { return m_operations.busy(); }
    OperationGuard &operations() { return m_operations; }
    ThreadWalk &walk() { return *m_walk; }
    // The user's forum profiles that did not read, said in the log as the program starts.
    void logProfileFaults(const std::vector<EngineFileError> &faults);

    AutoUpdater &autoUpdater() { return *m_autoUpdater; }
    // How long the page count waits before it unlocks the harvest (3.5 s; tests shorten it).
    void setPageCountPause(int milliseconds) { m_pageCountPauseMs = milliseconds; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenusAndStatusBar();
    // A menu entry that runs the handler as an operation of the program's.
    QAction *addOperation(QMenu *menu, const char *name, const QString &text, const std::function<void()> &handler);
    void layOutClientArea();
    void FormCreate(const QString &programFile);
    void FormActivate();
    void firstActivation();
    void BitBtn1Click();
    void BitBtn4Click();
    void BitBtn2Click();
    // The walk of the thread read last, under its lock; false where another program holds it (said in a box, or
    // thrown as ThreadBusy).
    bool walkThread(bool refusalThrows);
    // One update of 自动更新: the thread in the address box continued to its end; the replies it stored.
    int updateThread();
    // The thread in the address box as the walk keys it; empty when the box is.
    QString addressThread() const;
    // 截止时间…: the deadline of the thread in the address box, kept with the thread.
    void setDeadline();
    // The grid marks the rows dated after that thread's deadline.
    void showDeadline();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void openStatistics();
    // Asks for a file, then writes the grid's rows with a busy cursor and logs how it went.
    void exportGrid(TableFormat format);
    void DBGrid1TitleClick(int column);
    void deleteCurrentReply();
    void followGridRow(int row);
    void anotherThread();
    void clearAllReplies();
    void aboutVantorel();
    void openEdits();
    void openProfiles();
    // The forum a browser's session is handed to or forgotten for; a usage error where no address is typed.
    QString sessionForum() const;
    void useBrowserSession();
    void forgetBrowserSession();
    void updateActions();

    // Runs a handler started by the user unless another operation is under way.
    void runOperation(const std::function<void()> &handler);
    // Runs a handler; an error that escapes it goes to the default error report.
    void runGuarded(const std::function<void()> &handler);
    void reportError(const QString &message);
    void showLogLines();

    // What the walk asks of the window.
    void showPageCount(const QString &caption) override;
    void log(const QString &line) override;
    void showPending(const PendingBytes &pending) override;

    HttpClient &IdHTTP1;
    ForumAccess m_forum;
    ADOConnection &ADOConnection1;
    ADODataSet &ADOQuery1;
    ReplyListing m_listing; // which rows the grid shows
    UserPrompts &m_prompts;
    WalkStore &m_walkStore;
    WalkSettings &m_settings;
    DataSource *DataSource1 = nullptr;
    ThreadWalk *m_walk = nullptr;

    QWidget *m_clientArea = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
              *Edit9 = nullptr;
    ScratchBox *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr;
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr, *BitBtn5 = nullptr,
                *BitBtn6 = nullptr, *BitBtn7 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    DBGrid *DBGrid1 = nullptr;

    QAction *m_stopAction = nullptr;
    QAction *m_anotherThreadAction = nullptr;
    QAction *m_clearAllAction = nullptr;
    WalkStatusBar *m_walkStatusBar = nullptr;
    ThreadSelector *m_threadSelector = nullptr;
    // Log lines are added at most every 100 ms, together.
    QStringList m_logLines;
    UpdateThrottle *m_logShown = nullptr;

    OperationGuard m_operations;
    AutoUpdater *m_autoUpdater = nullptr;
    BackgroundNews *m_news = nullptr;
    bool m_activatedOnce = false;
    int m_pageCountPauseMs = 3500;
    QString m_title;
    QString m_programFile;
    QPointer<QWidget> m_statsWindow;
    QPointer<QWidget> m_editsWindow;
    QPointer<QWidget> m_profilesWindow;
    bool m_browserSession = false; // the browser's cookies were handed to the forum client
};
