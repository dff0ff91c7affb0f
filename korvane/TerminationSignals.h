// SIGTERM and SIGINT (a desktop session ending, kill, Ctrl+C) end the program the way the main
// window's close box does, so the settings and the language choice are written at exit.
#pragma once

namespace kit {
class CWnd;
}

namespace korvane {

// Catches the two signals from now on; a signal that comes before CloseOnTerminationSignal is
// kept until then. Call once, before anything else of the program runs.
void CatchTerminationSignals();

// A caught signal, now or later, closes the open modal dialogs (as their close boxes do) and
// then sends the main frame its close request; once the frame's window has gone, it ends the
// event loop. UI thread; the frame object outlives the event loop.
void CloseOnTerminationSignal(kit::CWnd& mainFrame);

}  // namespace korvane
