#pragma once

// Ends the process once a run mode and everything it built are gone.
class ProcessExit
{
public:
    ProcessExit() = delete;

    // Qt waits for its host-name look-up threads when the application object
    // and its statics go. A look-up whose name server is gone (the tunnel's,
    // after a disconnect) keeps such a thread for as long as the resolver
    // waits for an answer, up to minutes: the process ends here instead,
    // without the teardown of the application object and the statics, which
    // has nothing left to do for the product (the standard streams are
    // flushed here).
    [[noreturn]] static void now(int exitCode);
};
