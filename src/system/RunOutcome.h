#pragma once

// How a program's run ended: the program ran to its end, it did not start,
// or it did not end within its time limit (and was killed).
enum class RunOutcome { Finished, NotStarted, NotFinished };
