#pragma once

#include <QString>
#include <QUrl>

#include <optional>

inline constexpr int WsmanHttpsPort = 5986;
inline constexpr int WsmanHttpPort = 5985;

// The WS-Management address of a computer given as a name, "name:port", "[v6]:port" or a URL.
// Without a scheme it is https on 5986; plain http only when the URL says so. No value (and
// `problem` set) for anything that is not a plain host address, such as a URL carrying a user.
std::optional<QUrl> wsmanEndpoint(const QString& computer, QString* problem);
