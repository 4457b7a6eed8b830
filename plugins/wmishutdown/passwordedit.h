#pragma once

#include <QString>

#include <optional>

class SecretStore;

// What OK in the options does with the password box: a password the user did not edit stays as it
// is stored; a typed one replaces it; a box the user emptied forgets it. `typed` has no value when
// the box was not edited. Returns why it could not be done, empty on success.
QString applyPasswordEdit(const QString& username, const std::optional<QString>& typed, SecretStore& secrets);

// True when a password of `username` is in the store.
bool hasStoredPassword(const QString& username, SecretStore& secrets);
