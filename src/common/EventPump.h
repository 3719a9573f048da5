#pragma once

// Lets waiting window events through, at most every 10 ms, so that long work on the window's thread (an
// export, a computation) keeps the window painted and answering. Cheap to call often.
void letWaitingEventsThrough();
