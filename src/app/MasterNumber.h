#pragma once
// The master encryption number opens every protected settings file. It is a setting of the installation:
// key MasterNumberHash of section GUI in the App.ini beside the executable, holding only a salted,
// slow hash ("pbkdf2-sha256$<rounds>$<salt hex>$<hash hex>"). Without it only a file's own number opens.

#include <QString>
#include <cstdint>

// The hash line value for `number` with a fresh random salt.
QString HashMasterNumber(std::uint32_t number);

// Whether `number` matches the stored hash `stored` (false for an empty or malformed value).
bool MatchesMasterHash(std::uint32_t number, const QString& stored);

// Whether `number` is the master number set for this installation.
bool IsMasterNumber(std::uint32_t number);
