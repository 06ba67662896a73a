#pragma once

// Installs the configuration archive built into the program when none is
// installed, the installed one never reached the disk, or the built-in one is
// newer, never over a newer one; without waiting for the disk
// (ConfigZip::execute), recorded as unfinished until CatalogueDiskSync brings
// it there. Failures are logged, never thrown.
class LocalConfigSource
{
public:
    LocalConfigSource();

    // Whether it put the built-in catalogue in place.
    bool execute();
};
