// Closing the main window while an operation waits ends the program at once, with no box.
// Each case runs in a process of its own, since the application really quits.
#include "support/RawHttpServer.h"
#include "support/WindowFixture.h"

#include "common/Gbk.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {

// A minimal first page in GBK, with a title line and a page total of 2, enough for the page count
// to succeed.
QByteArray threadPage()
{
    QStringList lines{QStringLiteral("查看完整版本: x"), QStringLiteral("<div>Pages: (  2 total)</div>")};
    return Gbk::encode(lines.join(QStringLiteral("\r\n")));
}

// Returns 1, so that main can report the reason and end with a failing exit code in one statement.
int fail(const char *why)
{
    std::fprintf(stderr, "FAIL: %s\n", why);
    return 1;
}

} // namespace

// Runs the scenario named by the first argument. Timers queue the clicks and the later close
// before the event loop starts; once the loop has ended, the checks decide the exit code.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QString scenario = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    // The forum answers the page count at once; every other request stalls for good.
    RawHttpServer server([](const QByteArray &request, int) {
        if (request.startsWith("GET /t_1.html") )
            return RawHttpServer::response("HTTP/1.1 200 OK", {}, threadPage());
        return RawHttpServer::Reply{"", false, true};
    });
    WindowFixture w;
    // Far longer than the test runs, so a stalled request is ended by the close and not by its own
    // timeout.
    w.http.setReadTimeoutSeconds(600);
    w.form->show();
    auto click = [&](const char *button) { w.child<QPushButton>(button)->click(); };
    bool runningAtClose = false;
    auto closeWindow = [&] {
        // Read before close(), which is to end the operation. Without it, a close that came too
        // early or too late would pass unnoticed.
        runningAtClose = w.form->operationRunning();
        w.form->close();
    };

    if (scenario == QLatin1String("transfer")) {
        // With no pause the count finishes quickly, and the harvest has begun by the time the
        // window closes at 350 ms.
        w.form->setPageCountPause(0);
        QTimer::singleShot(0, w.form.get(), [&] {
            w.child<QLineEdit>("Edit5")->setText(QString::fromLatin1(server.url("/t.html")));
            click("BitBtn4");
            click("BitBtn2"); // page 1 of the harvest stalls
        });
        QTimer::singleShot(350, w.form.get(), closeWindow);
    } else if (scenario == QLatin1String("pause")) {
        // Here the pause itself is the wait: it is still going on when the window closes.
        w.form->setPageCountPause(600000);
        QTimer::singleShot(0, w.form.get(), [&] {
            w.child<QLineEdit>("Edit5")->setText(QString::fromLatin1(server.url("/t.html")));
            click("BitBtn4");
        });
        QTimer::singleShot(500, w.form.get(), closeWindow);
    } else if (scenario == QLatin1String("login")) {
        QTimer::singleShot(0, w.form.get(), [&] {
            w.child<QLineEdit>("Edit3")->setText(QString::fromLatin1(server.url("/")));
            w.child<QLineEdit>("Edit1")->setText(QStringLiteral("u"));
            w.child<QLineEdit>("Edit2")->setText(QStringLiteral("p"));
            click("BitBtn1");
        });
        QTimer::singleShot(500, w.form.get(), closeWindow);
    } else {
        // A missing argument ends here too, so argv[1] exists where the last message prints it.
        return fail("unknown scenario");
    }
    // Returns only when closing the window really ends the application.
    const int status = application.exec();
    if (!runningAtClose)
        return fail("the operation had not started when the window was closed");
    if (status != 0)
        return fail("the application did not end normally");
    if (!w.prompts.shown.empty())
        return fail(qPrintable(QStringLiteral("a box was shown: ") + w.prompts.shown.front().text));
    if (w.form->operationRunning())
        return fail("the operation was still running");
    std::printf("PASS: closing during the %s ends the program without a box\n", argv[1]);
    return 0;
}
