#pragma once
// PTP/IP responder on <address>:15740: command/data connections and their event connections, probe requests on
// either, and enumeration connections that only read the device information.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ConnectionSet.h"
#include "Listener.h"

namespace camsim {

class Camera;
class DropControl;
struct DataOut;

class PtpIpServer {
public:
    PtpIpServer(Camera& camera, DropControl& drop, std::string address, std::string friendlyName);
    ~PtpIpServer();
    bool start(std::string* error);
    void stop();  // closes the listener and every connection

    // Runs one accepted connection to its end (the listener's threads; fuzzing drives it directly).
    void serve(int fd);

private:
    struct Pair;
    void commandLoop(int fd, std::shared_ptr<Pair> pair);
    void eventLoop(int fd, std::shared_ptr<Pair> pair);
    bool sendData(int fd, std::uint32_t transactionId, const DataOut& data);

    Camera& m_camera;
    DropControl& m_drop;
    std::string m_address, m_friendlyName;
    Listener m_listener;
    ConnectionSet m_connections;
    std::mutex m_mutex;
    std::map<std::uint32_t, std::shared_ptr<Pair>> m_pairs;  // by connection number
    std::uint32_t m_lastNumber = 0;
};

}  // namespace camsim
