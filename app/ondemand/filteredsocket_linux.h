#pragma once

#include <QString>

#include <cstddef>
#include <linux/filter.h>

// A non-blocking packet socket for one EtherType with a classic BPF program attached, so that the
// kernel drops every other frame; -1 with the reason in `error`. `purpose` says what the socket is
// for, in the words of the message when CAP_NET_RAW is missing.
int openFilteredPacketSocket(int etherType, const sock_filter* code, std::size_t length,
                             const QString& purpose, QString* error);
