#pragma once

#include <cstdint>

// The system's notice that the machine woke from sleep, and the clocks that
// tell a sleep from anything else. The notice comes as a descriptor that
// turns readable once the machine woke, for the client's event loop to watch;
// it costs nothing while the machine is awake.
//
// Off macOS the platform layer answers with a timer of the wall clock that
// the kernel cancels whenever that clock jumps against the steady one, as it
// does on every resume, and also when the time is set: sleptMs() tells the
// two apart. On macOS the system's power notice answers.
namespace WakeNotices {

// A non-blocking descriptor that turns readable when the machine may have
// woken; -1, with errno set, when the system gives none.
int open();
// Takes the pending notice off the descriptor; false when the source failed
// and reports nothing more (close it).
bool read(int descriptor);
void close(int descriptor);

// Milliseconds the machine has slept since it started: they grow across a
// sleep, and only then.
std::int64_t sleptMs();

} // namespace WakeNotices
