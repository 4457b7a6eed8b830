#pragma once

#include <thread>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

// Runs `work` on a thread of its own that the file permissions bind as they bind an ordinary user,
// even where the test runs as root: the thread gives up the capabilities that pass them by
// (capabilities belong to a thread, so the test's own thread keeps them). False where they could
// not be given up; `work` has not run then.
template <typename Work> bool runWithoutFilePrivileges(Work&& work)
{
    bool dropped = true;
    std::thread thread([&] {
#ifdef Q_OS_LINUX
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) == 0) {
            for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
                const __u32 bit = __u32(1) << (cap % 32);
                data[cap / 32].effective &= ~bit;
                data[cap / 32].permitted &= ~bit;
                data[cap / 32].inheritable &= ~bit;
            }
            dropped = ::syscall(SYS_capset, &header, data) == 0;
        } else {
            dropped = false;
        }
#endif
        if (dropped)
            work();
    });
    thread.join();
    return dropped;
}
