#pragma once

class ProtectiveRouting;

// The two protective route sets: the IPv4 black holes and the IPv6
// unreachable routes. As the pinned host routes are, each set is recorded in
// the preferences ("routes/protective") before it is added and forgotten only
// after it is removed: a run that ends without its own shutdown leaves the
// record behind, and the clean-up run and the next start remove what it names.
class RecordedProtectiveRoutes
{
public:
    static void add(ProtectiveRouting &routing, bool ipv4, bool ipv6);
    static void remove(ProtectiveRouting &routing, bool ipv4, bool ipv6);
    // Removes the recorded sets but those the caller keeps, then forgets them.
    // A kept set stays in place and recorded: adding it again over itself,
    // as the caller then does, leaves no moment without it.
    static void releaseRecorded(ProtectiveRouting &routing, bool keepIpv4, bool keepIpv6);

private:
    // Adds the sets to the record or takes them out; on disk when this returns.
    static void record(bool ipv4, bool ipv6, bool added);
};
