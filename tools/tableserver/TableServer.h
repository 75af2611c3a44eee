#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "store/RemoteRequest.h"
#include "store/Table.h"
#include "tools/tableserver/ServedTree.h"

struct ServerOptions {
    std::string address = "127.0.0.1";
    int port = 7011;
    std::string root;
    std::string logPath;     // empty: standard error
    std::string packetsPath; // every request packet received, appended raw
    int maxClients = 64;
};

// Answers the remote table requests of any number of clients, one request at a time, on one
// thread (the record engine serves one thread). Each connection has its own open table.
class TableServer {
public:
    explicit TableServer(ServerOptions options);
    ~TableServer();

    // Takes the folder and opens the logs; false with a reason.
    bool Prepare(std::string &why);
    // Prepare, then binds and listens; false with a reason.
    bool Start(std::string &why);
    // The address and port actually bound.
    std::string BoundAddress() const { return boundAddress_; }
    int BoundPort() const { return boundPort_; }
    // Serves until *stop becomes true (checked at least twice a second).
    void Run(const volatile int *stop);

    // One request in, its reply out (the request echoed with result, error and data).
    struct Client;
    void Answer(Client &client, const RemoteRequest &request, RemoteRequest &reply);

private:
    void Accept();
    void Receive(Client &client);
    void Flush(Client &client);
    void Drop(size_t index);
    void Log(const Client &client, const RemoteRequest &request, const RemoteRequest &reply,
             const std::string &detail);
    void LogText(const std::string &text);

    int OpenTable(Client &client, const RemoteRequest &request, RemoteRequest &reply,
                  std::string &detail);
    int GetBlock(const RemoteRequest &request, RemoteRequest &reply, std::string &detail);
    int PutBlock(const RemoteRequest &request, RemoteRequest &reply, std::string &detail);
    bool MapName(const RemoteRequest &request, std::string &path, RemoteRequest &reply,
                 std::string &detail);

    ServerOptions options_;
    ServedTree tree_;
    int listenFd_ = -1;
    std::string boundAddress_;
    int boundPort_ = 0;
    std::vector<std::unique_ptr<Client>> clients_;
    uint64_t nextClientId_ = 1;
    FILE *log_ = nullptr;
    FILE *packets_ = nullptr;
    std::vector<char> record_; // room for the longest record the engine can hold
};
