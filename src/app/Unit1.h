#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWidget>
#include <functional>

class ADOConnection;
class ADODataSet;
class DataSource;
class DBGrid;
class HttpClient;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ScratchBox;
class UserPrompts;

// The main window: the forum and login fields, the log, the thread controls, the reply grid and the search row.
// Every operation runs from one of its handlers; while one runs, the others stay closed.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    TForm1(HttpClient &http, ADOConnection &connection, ADODataSet &query, UserPrompts &prompts,
           const QString &programFile, QWidget *parent = nullptr);
    ~TForm1() override;

    // Run state handed from handler to handler.
    int floorNo() const { return FloorNo; }
    int pageNo() const { return PageNo; }
    bool operationRunning() const { return m_busy; }

    // How long the page count waits before it unlocks the harvest (3.5 s; tests shorten it).
    void setPageCountPause(int milliseconds) { m_pageCountPauseMs = milliseconds; }
    // Where the instructions page is opened: the home site followed by "article.asp?id=34", or, when the
    // build names no home site, the help page beside the program.
    static QUrl instructionsAddress(const QString &programFile);
    static QString helpPageFileName() { return QStringLiteral("vantorel-help.html"); }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class PendingReply;

    void buildControls();
    void FormCreate(const QString &programFile);
    void FormActivate();
    void firstActivation();
    void BitBtn1Click();
    void BitBtn4Click();
    void BitBtn2Click();
    void harvestPage();
    bool BitBtn3Click();
    void Edit6Change();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void DBGrid1TitleClick(int column);
    void deleteCurrentReply();
    void followGridRow(int row);
    void AppendReply();

    // Runs a handler started by the user unless another operation is under way.
    void runOperation(const std::function<void()> &handler);
    // Runs a handler; an error that escapes it goes to the default error report.
    void runGuarded(const std::function<void()> &handler);
    void reportError(const QString &message);
    void log(const QString &line);
    QByteArray fetch(const QByteArray &address);
    QByteArray postForm(const QByteArray &address, const QList<QByteArray> &form);

    HttpClient &IdHTTP1;
    ADOConnection &ADOConnection1;
    ADODataSet &ADOQuery1;
    UserPrompts &m_prompts;
    DataSource *DataSource1 = nullptr;

    QGroupBox *GroupBox1 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit9;
    ScratchBox *Edit6, *Edit7, *Edit8;
    QComboBox *ComboBox1, *ComboBox2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn5, *BitBtn6, *BitBtn7;
    QPlainTextEdit *Memo1 = nullptr;
    DBGrid *DBGrid1 = nullptr;

    int FloorNo = 0;
    int PageNo = 0;
    bool m_busy = false;
    bool m_activatedOnce = false;
    int m_pageCountPauseMs = 3500;
    QString m_title;
    QString m_programFile;
};
