#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Keeps a test from hanging on a FIFO that the code under test should never open: after two
// seconds it opens the FIFO's other end, which lets a blocked reader go on, and notes that it had
// to. Code that never opens the FIFO leaves no reader for it to find.
class FifoWatch
{
public:
    explicit FifoWatch(const QString& path)
        : m_path(QFile::encodeName(path)), m_thread([this] {
              const auto start = std::chrono::steady_clock::now();
              while (!m_done) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  if (std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
                      continue;
                  const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      m_opened = true;
                      ::close(fd);
                  }
              }
          })
    {}
    ~FifoWatch() { stop(); }

    // True when someone had opened the FIFO to read and waited on it.
    bool wasWaitedOn()
    {
        stop();
        return m_opened;
    }

private:
    void stop()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    QByteArray m_path;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};
