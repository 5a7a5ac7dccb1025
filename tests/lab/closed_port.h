#pragma once
// A loopback port for a sender to find nobody at.

#include <QHostAddress>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace izpit::testing {

// A port where nothing listens: taken, then let go.
inline quint16 closedPort() {
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace izpit::testing
