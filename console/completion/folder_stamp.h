// Whether a folder's names, once read, may serve a later look-up: the folder
// unchanged since (its stamp the same), settled when read, and every name's
// kind from the folder itself. Pure.
#pragma once

#include "console/system/system.h"

bool sameFolder(const FolderStamp& a, const FolderStamp& b);
// A file system stamps times from a clock that may lag the real one by a
// tick or two: a folder changed this close to the reading of it could change
// again within the same stamp, so its names are not kept.
constexpr long long unsettledNanoseconds = 100 * 1000 * 1000LL;
bool namesMayBeKept(const FolderStamp& stamp, const FolderReading& reading);
