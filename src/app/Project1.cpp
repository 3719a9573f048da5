// Vantorel: collects the replies of one forum thread into data.mdb beside the program.
#include "app/FormLook.h"
#include "app/Unit1.h"
#include "app/UserPrompts.h"
#include "forum/ForumEngine.h"
#include "forum/HttpClient.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/WalkStore.h"
#include "harvest/WalkSettings.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    application.setWindowIcon(makeWindowIcon());
    // Where the desktop matches windows to their entry (Wayland): the entry a Debian build installs.
    QGuiApplication::setDesktopFileName(QStringLiteral("vantorel"));
    registerFontStandIns();
    loadQtTranslations();
    HttpClient http;
    ADOConnection connection(QStringLiteral("ADOConnection1"));
    DesktopPrompts prompts;
    WalkStore walkStore(connection);
    WalkSettings settings;
    int status;
    {
        ADODataSet query(QStringLiteral("ADOQuery1"), &connection);
        TForm1 form(http, connection, query, prompts, walkStore, settings, QCoreApplication::applicationFilePath());
        form.logProfileFaults(addUserProfiles());
        form.show();
        status = application.exec();
    }
    return status;
}
