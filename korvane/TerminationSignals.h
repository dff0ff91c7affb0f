// SIGTERM, SIGINT and SIGHUP (a desktop session ending, kill, Ctrl+C, the terminal closed) end the
// program the way the main window's close box does, so the recordings are finished and the
// settings and the language choice are written at exit. SIGPIPE does not end it.
#pragma once

namespace kit {
class CWnd;
}

namespace korvane {

// Ignores SIGPIPE for the whole process: a write to a pipe whose reader has gone fails (EPIPE) and
// is reported as any other failed write. Call before any thread starts.
void IgnoreBrokenPipes();

// Catches the termination signals from now on; a signal that comes before
// CloseOnTerminationSignal is kept until then. A signal also ends a write that waits for a pipe
// or device that takes nothing (kit::NoteProcessEnding). Call once, before anything else of the
// program runs, threads included.
void CatchTerminationSignals();

// A caught signal, now or later, closes the open modal dialogs (as their close boxes do) and
// then sends the main frame its close request; once the frame's window has gone, it ends the
// event loop. UI thread; the frame object outlives the event loop.
void CloseOnTerminationSignal(kit::CWnd& mainFrame);

}  // namespace korvane
