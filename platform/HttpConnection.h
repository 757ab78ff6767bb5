// One HTTP(S) connection to one host: form POSTs and GETs with the server's log-in, the
// proxy, time-outs and full certificate checks, in the terms the program uses (status
// code, reply body, an internet error number, progress events). The connection is kept
// open between requests made through the same object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum class HttpProxyMode { Direct, System, Named };

// Progress events, numbered as the program's status texts are.
enum HttpEvent {
  kHttpResolving = 10,
  kHttpResolved = 11,
  kHttpConnecting = 20,
  kHttpConnected = 21,
  kHttpSending = 30,
  kHttpSent = 31,
  kHttpReceived = 41,
  kHttpClosing = 50,
  kHttpClosed = 51,
  kHttpComplete = 100,
};

// Internet error numbers of failed exchanges, as the program's error texts know them.
enum HttpError {
  kNetOk = 0,
  kNetTimeout = 12002,
  kNetInvalidUrl = 12005,
  kNetNameNotResolved = 12007,
  kNetCancelled = 12017,
  kNetCannotConnect = 12029,
  kNetConnectionAborted = 12030,
  kNetConnectionReset = 12031,
  kNetCertDateInvalid = 12037,
  kNetCertNameInvalid = 12038,
  kNetCertAuthorityInvalid = 12045,
  kNetInvalidServerResponse = 12152,
  kNetSecureFailure = 12175,
};

struct HttpSettings {
  HttpProxyMode proxyMode = HttpProxyMode::System;
  std::string proxy;      // "host:port" of the named proxy
  std::string proxyUser;  // proxy log-in; none is sent while the user is empty
  std::string proxyPassword;
  std::string user;  // the server's HTTP log-in; none while empty
  std::string password;
  long connectTimeoutMs = 0;  // 0: the library's default
  long timeoutMs = 0;         // the whole exchange; 0: no limit of its own
  std::string userAgent;
  // Longer replies fail as the bytes arrive, whether held in memory or saved to a file.
  uint64_t maxReplyBytes = uint64_t(32) << 20;
  // Extra CA file to trust beside the system's; empty: the environment's PV_CA_FILE.
  std::string caFile;
  std::function<void(int event, const std::string& info)> onEvent;
  // Bytes received so far and the length announced (0 when unknown); false cancels.
  std::function<bool(uint64_t received, uint64_t expected)> onProgress;
  // A POST whose body is never sent twice: the HTTP library sends a request again by
  // itself when a kept connection dies before the reply, which must not happen to a
  // request that the service may already have carried out (calls placed). Such a POST
  // fails instead, as one whose reply was lost; the kept connection is still used.
  bool neverResendPost = false;
};

struct HttpResult {
  long status = 0;   // 0 when no HTTP reply came
  std::string body;  // replies held in memory
  std::string contentType;
  bool hasContentLength = false;
  uint64_t contentLength = 0;
  uint64_t bytes = 0;      // body bytes received
  int error = kNetOk;      // an HttpError number when the exchange failed
  std::string errorText;   // the library's words, for the log
  bool fileError = false;  // GetToFile: the local file could not be written
  bool saved = false;      // GetToFile: the file is in place, complete
  bool Ok() const { return error == kNetOk; }
};

class HttpConnection {
 public:
  // `host` may carry ":port"; a `port` other than 0 takes its place.
  HttpConnection(std::string host, bool secure, int port, HttpSettings settings);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  HttpSettings& Settings();
  const std::string& Host() const;
  bool Secure() const;
  // Scheme, host and the path as given.
  std::string Url(const std::string& path) const;

  HttpResult Post(const std::string& path, const std::string& body, const std::string& contentType);
  HttpResult Get(const std::string& path);
  // Streams the reply into a file beside `file` and puts it in place only when the status
  // is 200 and the length equals the announced Content-Length (a missing header counts
  // as 0). Any other outcome leaves no file of this download behind.
  HttpResult GetToFile(const std::string& path, const std::string& file);

  // The process-wide extra CA (PV_CA_FILE), empty when none.
  static std::string EnvironmentCaFile();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
