#pragma once

#include <QByteArray>
#include <QString>

// The password format older releases kept in the settings ("Password"): the password's bytes in
// the Windows ANSI code page (1252, Western), RC4-encrypted with the bytes of the user name (at
// most 256 characters) as key, turned back into text through the same code page. Used only to
// read such a value once and move the password into the secret store.

// Text to code page 1252 bytes; characters it lacks become '?', as Windows converts them.
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

// The RC4 stream cipher: encrypting and decrypting are the same operation.
QByteArray rc4(const QByteArray& key, const QByteArray& data);

// The stored text of `password` under `username`, and the password of a stored text (the same
// operation). Empty when either is empty.
QString cryptLegacyPassword(const QString& text, const QString& username);
