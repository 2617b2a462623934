#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// While it lives, the calling thread is held to file and folder permissions even when the
// tests run as root: it drops the two capabilities that let root pass them by from the
// thread's effective set, and takes them up again at the end. Capabilities belong to a
// thread, so the test servers' threads are not affected.
class FilePermissionsEnforced
{
public:
    FilePermissionsEnforced()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        m_saved = syscall(SYS_capget, &m_header, m_capabilities) == 0;
        if (!m_saved)
            return;
        __user_cap_data_struct reduced[2] = {m_capabilities[0], m_capabilities[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &m_header, reduced);
    }
    ~FilePermissionsEnforced()
    {
        if (m_saved)
            syscall(SYS_capset, &m_header, m_capabilities);
    }
    FilePermissionsEnforced(const FilePermissionsEnforced &) = delete;
    FilePermissionsEnforced &operator=(const FilePermissionsEnforced &) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_capabilities[2]{};
    bool m_saved = false;
};
