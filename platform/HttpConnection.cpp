#include "platform/HttpConnection.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

int ErrorNumber(CURLcode code, const std::string& detail) {
  switch (code) {
    case CURLE_OK: return kNetOk;
    case CURLE_OPERATION_TIMEDOUT: return kNetTimeout;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return kNetInvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kNetNameNotResolved;
    case CURLE_ABORTED_BY_CALLBACK: return kNetCancelled;
    case CURLE_COULDNT_CONNECT: return kNetCannotConnect;
    case CURLE_PARTIAL_FILE: return kNetConnectionAborted;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return kNetConnectionReset;
    case CURLE_PEER_FAILED_VERIFICATION:
      if (Contains(detail, "expired") || Contains(detail, "not yet valid"))
        return kNetCertDateInvalid;
      if (Contains(detail, "subject name") || Contains(detail, "does not match") ||
          Contains(detail, "no alternative"))
        return kNetCertNameInvalid;
      return kNetCertAuthorityInvalid;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM: return kNetSecureFailure;
    default: return kNetInvalidServerResponse;
  }
}

}  // namespace

struct HttpConnection::Impl {
  std::string host;
  bool secure = true;
  HttpSettings settings;
  CURL* curl = nullptr;

  // Per exchange.
  HttpResult* result = nullptr;
  std::FILE* file = nullptr;
  bool tooLong = false;
  bool writeFailed = false;
  bool replyStarted = false;
  bool headersOut = false;
  // The body of a POST that is never sent twice, and how much of it the library has read.
  const std::string* onceBody = nullptr;
  size_t onceRead = 0;

  void Event(int event, const std::string& info) {
    if (settings.onEvent) settings.onEvent(event, info);
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t n = size * count;
    if (self->result->bytes + n > self->settings.maxReplyBytes) {
      self->tooLong = true;
      return 0;
    }
    if (self->file) {
      if (std::fwrite(data, 1, n, self->file) != n) {
        self->writeFailed = true;
        return 0;
      }
    } else {
      self->result->body.append(data, n);
    }
    self->result->bytes += n;
    return n;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
      // A new reply (also after an interim one): forget the headers of the last.
      self->result->hasContentLength = false;
      self->result->contentLength = 0;
      self->result->contentType.clear();
      return n;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return n;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
      value.pop_back();
    if (name == "content-length") {
      char* end = nullptr;
      const unsigned long long v = std::strtoull(value.c_str(), &end, 10);
      if (end && *end == '\0' && !value.empty()) {
        self->result->hasContentLength = true;
        self->result->contentLength = v;
      }
    } else if (name == "content-type") {
      self->result->contentType = value;
    }
    return n;
  }

  static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (!self->settings.onEvent) return 0;
    // The bodies and the TLS records pass through here too; only texts and headers give
    // status events, so nothing else is copied.
    if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)
      return 0;
    if (type == CURLINFO_HEADER_OUT && self->headersOut) return 0;
    if (type == CURLINFO_HEADER_IN && (size < 5 || std::memcmp(data, "HTTP/", 5) != 0)) return 0;
    std::string text(data, size);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    switch (type) {
      case CURLINFO_TEXT:
        if (text.find("Trying") != std::string::npos) {
          self->Event(kHttpResolved, self->host);
          self->Event(kHttpConnecting, self->host);
        } else if (text.rfind("Connected to", 0) == 0) {
          self->Event(kHttpConnected, self->host);
        } else if (text.rfind("Closing connection", 0) == 0) {
          self->Event(kHttpClosing, self->host);
          self->Event(kHttpClosed, self->host);
        }
        break;
      case CURLINFO_HEADER_OUT:
        if (!self->headersOut) {
          self->headersOut = true;
          self->Event(kHttpSending, self->host);
          self->Event(kHttpSent, self->host);
        }
        break;
      case CURLINFO_HEADER_IN:
        if (text.rfind("HTTP/", 0) == 0) self->Event(kHttpReceived, self->host);
        break;
      default: break;
    }
    return 0;
  }

  static size_t OnReadOnce(char* buffer, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t n = std::min(size * count, self->onceBody->size() - self->onceRead);
    std::memcpy(buffer, self->onceBody->data() + self->onceRead, n);
    self->onceRead += n;
    return n;
  }

  // The library rewinds the body to send the request again on a new connection. That is
  // harmless while none of it has gone; after that the service may have the request, so
  // the rewind is refused and the exchange fails rather than repeat it.
  static int OnSeekOnce(void* user, curl_off_t offset, int origin) {
    auto* self = static_cast<Impl*>(user);
    if (offset == 0 && origin == SEEK_SET && self->onceRead == 0) return CURL_SEEKFUNC_OK;
    return CURL_SEEKFUNC_CANTSEEK;
  }

  static int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* self = static_cast<Impl*>(user);
    if (!self->settings.onProgress) return 0;
    return self->settings.onProgress(static_cast<uint64_t>(dlnow), static_cast<uint64_t>(dltotal))
               ? 0
               : 1;
  }

  void Prepare(const std::string& url, HttpResult& res, curl_slist* headers) {
    curl_easy_reset(curl);
    result = &res;
    tooLong = writeFailed = replyStarted = headersOut = false;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, settings.onEvent ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Impl::OnDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string ca = settings.caFile.empty() ? EnvironmentCaFile() : settings.caFile;
    if (!ca.empty()) {
      // The extra CA is trusted beside the system's own, which stay in the CA folder.
      curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
      curl_easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    if (settings.connectTimeoutMs > 0)
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    if (settings.timeoutMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings.timeoutMs);
    if (!settings.userAgent.empty())
      curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.userAgent.c_str());
    switch (settings.proxyMode) {
      case HttpProxyMode::Direct: curl_easy_setopt(curl, CURLOPT_PROXY, ""); break;
      case HttpProxyMode::Named:
        curl_easy_setopt(curl, CURLOPT_PROXY, settings.proxy.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        break;
      case HttpProxyMode::System:
        break;  // the environment's proxy variables, as the system sets them
    }
    if (settings.proxyMode != HttpProxyMode::Direct && !settings.proxyUser.empty()) {
      curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, settings.proxyUser.c_str());
      curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, settings.proxyPassword.c_str());
    }
    if (!settings.user.empty()) {
      curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str());
    }
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  }

  void Finish(CURLcode code, const char* errorBuffer, HttpResult& res) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    res.status = status;
    if (code != CURLE_OK) {
      std::string detail = errorBuffer && *errorBuffer ? errorBuffer : curl_easy_strerror(code);
      if (tooLong)
        detail = "reply longer than " + std::to_string(settings.maxReplyBytes) + " bytes";
      if (writeFailed) {
        res.fileError = true;
        detail = "the local file could not be written";
      }
      res.error = ErrorNumber(code, detail);
      res.errorText = detail;
      if (!tooLong && !writeFailed && code != CURLE_PARTIAL_FILE &&
          code != CURLE_OPERATION_TIMEDOUT && code != CURLE_ABORTED_BY_CALLBACK &&
          code != CURLE_RECV_ERROR)
        res.status = 0;
    }
    Event(kHttpComplete, host);
    result = nullptr;
  }

  HttpResult Perform(const std::string& url, const std::string* body,
                     const std::string& contentType) {
    HttpResult res;
    curl_slist* headers = nullptr;
    if (body) {
      headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
      headers = curl_slist_append(headers, "Expect:");
    }
    Prepare(url, res, headers);
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    onceBody = nullptr;
    onceRead = 0;
    if (body) {
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      if (settings.neverResendPost) {
        onceBody = body;
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Impl::OnReadOnce);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &Impl::OnSeekOnce);
        curl_easy_setopt(curl, CURLOPT_SEEKDATA, this);
      } else {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
      }
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    Event(kHttpResolving, host);
    const CURLcode code = curl_easy_perform(curl);
    Finish(code, errorBuffer, res);
    curl_slist_free_all(headers);
    return res;
  }
};

HttpConnection::HttpConnection(std::string host, bool secure, int port, HttpSettings settings)
    : impl_(std::make_unique<Impl>()) {
  GlobalInit();
  if (port != 0) {
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(']') == std::string::npos) host.erase(colon);
    host += ":" + std::to_string(port);
  }
  impl_->host = std::move(host);
  impl_->secure = secure;
  impl_->settings = std::move(settings);
  impl_->curl = curl_easy_init();
}

HttpConnection::~HttpConnection() {
  if (impl_->curl) curl_easy_cleanup(impl_->curl);
}

HttpSettings& HttpConnection::Settings() { return impl_->settings; }
const std::string& HttpConnection::Host() const { return impl_->host; }
bool HttpConnection::Secure() const { return impl_->secure; }

std::string HttpConnection::Url(const std::string& path) const {
  return std::string(impl_->secure ? "https://" : "http://") + impl_->host + path;
}

std::string HttpConnection::EnvironmentCaFile() {
  const char* ca = std::getenv("PV_CA_FILE");
  return ca ? ca : "";
}

HttpResult HttpConnection::Post(const std::string& path, const std::string& body,
                                const std::string& contentType) {
  if (!impl_->curl) {
    HttpResult res;
    res.error = kNetInvalidServerResponse;
    res.errorText = "no connection object";
    return res;
  }
  return impl_->Perform(Url(path), &body, contentType);
}

HttpResult HttpConnection::Get(const std::string& path) {
  if (!impl_->curl) {
    HttpResult res;
    res.error = kNetInvalidServerResponse;
    res.errorText = "no connection object";
    return res;
  }
  return impl_->Perform(Url(path), nullptr, std::string());
}

HttpResult HttpConnection::GetToFile(const std::string& path, const std::string& file) {
  namespace fs = std::filesystem;
  HttpResult res;
  const std::string part = file + ".part";
  std::FILE* out = std::fopen(part.c_str(), "wb");
  if (!out) {
    res.fileError = true;
    res.errorText = "cannot create " + part;
    return res;
  }
  impl_->file = out;
  // The body may be large: it goes to the file, not to memory.
  res = impl_->Perform(Url(path), nullptr, std::string());
  impl_->file = nullptr;
  // On the disk before it takes its name: a crash never leaves a cut file under it.
  const bool synced = std::fflush(out) == 0 && ::fsync(fileno(out)) == 0;
  const bool closed = std::fclose(out) == 0 && synced;
  std::error_code ec;
  if (!closed && res.Ok()) {
    res.fileError = true;
    res.errorText = "the local file could not be written";
  }
  const uint64_t expected = res.hasContentLength ? res.contentLength : 0;
  if (res.Ok() && !res.fileError && res.status == 200 && res.bytes == expected) {
    fs::rename(part, file, ec);
    if (!ec) {
      res.saved = true;
      return res;
    }
    res.fileError = true;
    res.errorText = "cannot move the download into place: " + ec.message();
  }
  fs::remove(part, ec);
  return res;
}
