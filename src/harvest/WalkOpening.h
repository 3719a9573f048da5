#pragma once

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
    ThreadOpening::Fetch fetch;
    ThreadOpening::Log log;
    // Runs between the page count and the question (the window's pause); may be empty.
    std::function<void()> beforeQuestion;
    // The question about saved progress: the window asks its user, the command line answers from --restart.
    std::function<Answer(const SavedWalk &saved)> ask;
};

// False when the page is no archive page of a thread (the line saying so is logged, nothing else changes);
// transfer errors are thrown as they come, before anything changes.
bool open(ThreadWalk &walk, WalkStore &store, const QString &address, const Faces &faces);
// The same, for a walk that must go on: a page that is no archive page is a failure of its kind.
void openOrFail(ThreadWalk &walk, WalkStore &store, const QString &address, const Faces &faces);

} // namespace WalkOpening
