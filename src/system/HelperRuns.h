#pragma once

#include <QList>
#include <QStringList>

// One run of the privileged helper: its command word and arguments.
using HelperRun = QStringList;
// Runs made one after the other, each started once the one before it has
// ended, whatever its outcome.
using HelperChain = QList<HelperRun>;
// Chains started at the same time; a run alone is a chain of one.
using HelperWave = QList<HelperChain>;
