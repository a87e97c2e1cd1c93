#pragma once

#include <QFile>
#include <QString>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace yoklama::test {

// While it lives, the process runs as the unprivileged user "nobody" when the
// tests run as root, so that read-only files and folders refuse writes as they do
// for an operator. The saved user id stays root, which lets the destructor return.
class AsOrdinaryUser {
public:
    static constexpr uid_t Nobody = 65534;

    AsOrdinaryUser() {
        if (::geteuid() != 0)
            return;
        m_groups.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
        if (!m_groups.empty())
            m_groups.resize(
                static_cast<std::size_t>(::getgroups(static_cast<int>(m_groups.size()), m_groups.data())));
        const bool ok = ::setgroups(0, nullptr) == 0 && ::setresgid(Nobody, Nobody, 0) == 0 &&
                        ::setresuid(Nobody, Nobody, 0) == 0;
        m_dropped = true;
        EXPECT_TRUE(ok) << "cannot switch to an unprivileged user";
    }
    ~AsOrdinaryUser() {
        if (!m_dropped)
            return;
        const bool ok = ::setresuid(0, 0, 0) == 0 && ::setresgid(0, 0, 0) == 0 &&
                        ::setgroups(m_groups.size(), m_groups.data()) == 0;
        EXPECT_TRUE(ok) << "cannot switch back to root";
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

    // Lets the unprivileged user reach a folder or file made by the test.
    static void share(const QString& path) {
        if (::geteuid() == 0)
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::WriteOther |
                                            QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup |
                                            QFile::ExeGroup);
    }

private:
    bool m_dropped = false;
    std::vector<gid_t> m_groups;
};

} // namespace yoklama::test
