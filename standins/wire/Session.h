#pragma once

#include "Client.h"

#include <string>
#include <vector>

namespace wire {

// The typed operations of one emulated terminal over a Client. Each returns
// whether the terminal carried it out; a refused or failed operation, a transport
// error and a timeout all return false and leave their text in lastError().
class Session {
public:
    bool open(const std::string& host, int port, Family family, std::int32_t password,
              int answerTimeoutMs = DefaultAnswerTimeoutMs, int connectTimeoutMs = DefaultConnectTimeoutMs);
    void close() { m_client.close(); }
    bool isOpen() const { return m_client.isOpen(); }

    bool simple(Op op, std::int32_t device);
    bool withInt(Op op, std::int32_t device, std::int32_t value);
    bool setTime(std::int32_t device, double oleDate);
    bool getTime(std::int32_t device, double* oleDate);
    bool status(std::int32_t device, std::int32_t index, std::int32_t* value);
    // Fetches the whole answer of a read at once.
    bool readRecords(std::int32_t device, bool newOnly, RecordBlock* records);
    bool ackRead(std::int32_t device, std::uint32_t mark);
    bool getEnroll(std::int32_t device, std::int32_t person, std::int32_t finger,
                   std::vector<std::int32_t>* values);
    bool putEnroll(std::int32_t device, std::int32_t person, std::int32_t finger,
                   const std::vector<std::int32_t>& values);
    bool enrollOp(Op op, std::int32_t device, std::int32_t person, std::int32_t finger);
    bool listUsers(std::int32_t device, std::vector<std::int32_t>* persons);

    const std::string& lastError() const { return m_error; }

private:
    // Sends the request built so far; on success the answer's payload after the
    // status byte is in m_answer from m_answerPos.
    bool send();
    Writer start(Op op);
    // Runs an answer decoder; a malformed answer is a failed operation.
    template <class Decode> bool decoded(Decode&& decode) {
        try {
            decode();
            return true;
        } catch (const ProtocolError& e) {
            m_error = e.what();
            return false;
        }
    }
    const unsigned char* body() const { return m_answer.data() + 1; }
    std::size_t bodySize() const { return m_answer.size() - 1; }

    Client m_client;
    std::vector<unsigned char> m_request;
    std::vector<unsigned char> m_answer;
    std::string m_error;
};

} // namespace wire
