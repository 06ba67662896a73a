#pragma once

// The tunnel driver that the engine needs, where a platform installs one of
// its own. macOS brings its own tunnel devices: the base answers as such a
// system does, with no problem and nothing to reinstall.
class TunTapDriver
{
public:
    virtual ~TunTapDriver() = default;

    virtual bool hasTunTapProblem();
    virtual bool reinstallTunTapDriver();
};
