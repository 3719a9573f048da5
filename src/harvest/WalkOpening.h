#pragma once

#include "forum/WebPage.h"
#include "harvest/ThreadOpening.h"
#include "store/WalkStore.h"

#include <QString>
#include <functional>

class ThreadWalk;

// Opening a walk: the one road the window, the command line and the tests take from a thread's address to a
// walk ready to run. It reads the page the walk would go on at (nothing stored changes before the forum has
// answered with an archive page of the thread), logs the page count, makes the thread the walk's, and only
// then asks whether to go on with saved progress or start again; the page read is handed to the walk for
// that page alone.
namespace WalkOpening {

enum class Answer { Continue, StartAgain };

struct Faces
{
    // A page with the response's headers (a source without them may give the bytes alone).
    std::function<WebPage(const QByteArray &address)> fetch;
    ThreadOpening::Log log;
    // Runs between the page count and the question (the window's pause); may be empty.
    std::function<void()> beforeQuestion;
    // The question about saved progress: the window asks its user, the command line answers from --restart.
    std::function<Answer(const SavedWalk &saved)> ask;
    // The reader the user named (vantorel-cli walk --engine); empty: the one the address calls for.
    QString engine;
};

// False when the page is no page of the thread (the line saying why is logged, nothing else changes); transfer
// errors, and an engine name or address that does not read (Usage), are thrown as they come, before anything
// changes. An address that any spelling of a thread takes is walked under the thread's one address.
bool open(ThreadWalk &walk, WalkStore &store, const QString &address, const Faces &faces);
// The same, for a walk that must go on: a page that is no page of the thread is a failure of its kind (the
// engine's where an engine read it: a login, a message page, a page that does not read).
void openOrFail(ThreadWalk &walk, WalkStore &store, const QString &address, const Faces &faces);

} // namespace WalkOpening
