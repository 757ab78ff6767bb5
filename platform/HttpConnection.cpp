/*
 * Carries out HTTP and HTTPS exchanges with one host over a single libcurl handle, which is kept
 * so that its connection can serve the next request. Each request runs through Perform: Prepare
 * brings the handle's options up to date, the library then calls the static callbacks with the
 * Impl as their user pointer, and Finish turns the outcome into an HttpResult. Replies collect in
 * memory, except in GetToFile, which directs them to a temporary file and renames that once it is
 * complete. The per-exchange fields are shared by all callbacks, so one object can run only one
 * request at a time.
 */
#include "platform/HttpConnection.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace {

// curl_global_init must run before the library is used and must not race with itself, so the first
// connection made on whatever thread does it once for the process.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Maps a library code to the numbers the program's texts know. A code without a case of its own
// gives kNetInvalidServerResponse; that includes the write error which follows when OnBody refuses
// data.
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
    // The library has one code for every rejected certificate, so the reason is looked for in the
    // words of its message. A message with "expired" gives 12037, one with "does not match" gives
    // 12038, and one with neither gives 12045, the unknown issuer.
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

// The handle stores this object's address for its callbacks, and that of errorBuffer, so an Impl
// must stay where it was made for as long as the handle lives; the unique_ptr in HttpConnection
// sees to that.
struct HttpConnection::Impl {
  std::string host;
  bool secure = true;
  HttpSettings settings;
  CURL* curl = nullptr;

  // Per exchange.
  HttpResult* result = nullptr;
  // Set by GetToFile for the length of its exchange and owned there; null means that the body goes
  // to HttpResult::body.
  std::FILE* file = nullptr;
  bool tooLong = false;
  bool writeFailed = false;
  bool replyStarted = false;
  bool headersOut = false;
  // The body of a POST that is never sent twice, and how much of it the library has read.
  const std::string* onceBody = nullptr;
  // Doubles as the mark that some of the body has been handed over, which OnSeekOnce goes by.
  size_t onceRead = 0;

  void Event(int event, const std::string& info) {
    if (settings.onEvent) settings.onEvent(event, info);
  }

  // Takes each piece of the body as it arrives. Returning less than was offered makes the library
  // end the exchange with an error, and the flag set beforehand tells Finish the real cause.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t n = size * count;
    // Checked before the piece is stored, so the limit is never passed. With a limit of 100 and 90
    // bytes held, a piece of 10 is taken and a piece of 11 ends the exchange.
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

  // Called with one header line at a time, line end included and without a terminating zero. It
  // returns n even for lines it passes over, since any other count would end the exchange.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/") {
      // A new reply (also after an interim one): forget the headers of the last.
      self->result->hasContentLength = false;
      self->result->contentLength = 0;
      self->result->contentType.clear();
      return n;
    }
    // Only two headers are kept; the others are passed over without a copy.
    const size_t colon = line.find(':');
    // The blank line that ends the headers has no colon and leaves here.
    if (colon == std::string_view::npos) return n;
    const std::string_view name = line.substr(0, colon);
    const bool isLength = NameIs(name, "content-length");
    if (!isLength && !NameIs(name, "content-type")) return n;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
      value.remove_suffix(1);
    if (isLength) {
      // Copied because strtoull needs a terminated string, which the view is not.
      const std::string digits(value);
      char* end = nullptr;
      const unsigned long long v = std::strtoull(digits.c_str(), &end, 10);
      // Only a value that is a number to its last character counts: "512" is kept, while "512x" or
      // an empty value leaves hasContentLength false, as though the header had not come.
      if (end && *end == '\0' && !digits.empty()) {
        self->result->hasContentLength = true;
        self->result->contentLength = v;
      }
    } else {
      self->result->contentType.assign(value);
    }
    return n;
  }

  // A header's name against a lower-case one, in any case.
  static bool NameIs(std::string_view name, std::string_view lower) {
    // The second name must already be in lower case, as only the first is folded.
    if (name.size() != lower.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(name[i])) != lower[i]) return false;
    return true;
  }

  // Derives the status events from the library's trace, by the opening words of its messages. A
  // request on a kept connection makes no "Trying" or "Connected to" text, so it gives no
  // connecting events. The return value must be 0.
  static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (!self->settings.onEvent) return 0;
    // The bodies and the TLS records pass through here too; only texts and headers give
    // status events, and nothing is copied.
    const std::string_view text(data, size);
    switch (type) {
      case CURLINFO_TEXT:
        // The library writes this line for each address it tries, once the name is resolved, so
        // both events may come several times in one exchange.
        if (text.find("Trying") != std::string_view::npos) {
          self->Event(kHttpResolved, self->host);
          self->Event(kHttpConnecting, self->host);
        } else if (text.substr(0, 12) == "Connected to") {
          self->Event(kHttpConnected, self->host);
        } else if (text.substr(0, 18) == "Closing connection") {
          self->Event(kHttpClosing, self->host);
          self->Event(kHttpClosed, self->host);
        }
        break;
      case CURLINFO_HEADER_OUT:
        // One exchange can send more than one block of headers, for instance a proxy's CONNECT
        // before the request itself; the flag keeps the sending events to one pair.
        if (!self->headersOut) {
          self->headersOut = true;
          self->Event(kHttpSending, self->host);
          self->Event(kHttpSent, self->host);
        }
        break;
      case CURLINFO_HEADER_IN:
        if (text.substr(0, 5) == "HTTP/") self->Event(kHttpReceived, self->host);
        break;
      default: break;
    }
    return 0;
  }

  // Hands the body to the library in pieces no larger than its buffer. With 100 bytes and a buffer
  // of 64 the calls give 64, 36 and then 0, which means the end.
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

  // The library calls this often during an exchange, also while no data moves, so a false from
  // onProgress can cancel a stalled request. A result other than 0 ends it with
  // CURLE_ABORTED_BY_CALLBACK, which becomes kNetCancelled.
  static int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* self = static_cast<Impl*>(user);
    if (!self->settings.onProgress) return 0;
    return self->settings.onProgress(static_cast<uint64_t>(dlnow), static_cast<uint64_t>(dltotal))
               ? 0
               : 1;
  }

  // What the handle holds now. The handle and its connection are kept from one request to
  // the next, so an option is set only when its value differs from the last request's;
  // anything but the URL, the body and the time-outs changing starts the handle afresh.
  enum class Body { None, Get, Fields, Once };
  // The settings as they were last put into the handle. An option added to SetAll that depends on
  // HttpSettings needs a field here, a value in Wanted and a comparison in Current; otherwise a
  // changed setting would not reach a handle in use.
  struct Applied {
    bool valid = false;
    Body body = Body::None;
    std::string contentType;
    bool verbose = false;
    std::string ca;
    std::string userAgent;
    HttpProxyMode proxyMode = HttpProxyMode::System;
    std::string proxy;
    std::string proxyUser;
    std::string proxyPassword;
    std::string user;
    std::string password;
  };
  Applied applied;
  std::string appliedUrl;
  long appliedConnectTimeoutMs = 0;
  long appliedTimeoutMs = 0;
  curl_slist* headers = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {0};

  // Reduces the settings to what has an effect on this request: a proxy name counts only in Named
  // mode, and a password only beside a user name. Fields without effect stay empty, so changing
  // them does not start the handle afresh.
  Applied Wanted(const std::string* body, const std::string& contentType) const {
    Applied w;
    w.valid = true;
    w.body = !body ? Body::Get : settings.neverResendPost ? Body::Once : Body::Fields;
    if (body) w.contentType = contentType;
    w.verbose = static_cast<bool>(settings.onEvent);
    w.ca = settings.caFile.empty() ? EnvironmentCaFile() : settings.caFile;
    w.userAgent = settings.userAgent;
    w.proxyMode = settings.proxyMode;
    if (w.proxyMode == HttpProxyMode::Named) w.proxy = settings.proxy;
    if (w.proxyMode != HttpProxyMode::Direct && !settings.proxyUser.empty()) {
      w.proxyUser = settings.proxyUser;
      w.proxyPassword = settings.proxyPassword;
    }
    if (!settings.user.empty()) {
      w.user = settings.user;
      w.password = settings.password;
    }
    return w;
  }

  // Whether the handle holds what this request wants, compared without copying.
  bool Current(const std::string* body, const std::string& contentType) const {
    // False until the first SetAll, so a new handle is always set up in full.
    if (!applied.valid) return false;
    // These rules must stay the same as those in Wanted. If they differed, the handle would be set
    // up again on every request, or would keep an outdated option.
    const Body kind = !body ? Body::Get : settings.neverResendPost ? Body::Once : Body::Fields;
    if (applied.body != kind || applied.verbose != static_cast<bool>(settings.onEvent))
      return false;
    if (body && applied.contentType != contentType) return false;
    if (settings.caFile.empty()) {
      const char* env = std::getenv("PV_CA_FILE");
      if (applied.ca != (env ? env : "")) return false;
    } else if (applied.ca != settings.caFile) {
      return false;
    }
    if (applied.userAgent != settings.userAgent || applied.proxyMode != settings.proxyMode)
      return false;
    if (settings.proxyMode == HttpProxyMode::Named && applied.proxy != settings.proxy)
      return false;
    const bool proxyLogIn =
        settings.proxyMode != HttpProxyMode::Direct && !settings.proxyUser.empty();
    // Without a proxy log-in now, the handle must hold none either; otherwise the earlier name and
    // password would still be sent. The server's log-in below follows the same rule.
    if (proxyLogIn ? (applied.proxyUser != settings.proxyUser ||
                      applied.proxyPassword != settings.proxyPassword)
                   : !applied.proxyUser.empty())
      return false;
    if (settings.user.empty() ? !applied.user.empty()
                              : (applied.user != settings.user ||
                                 applied.password != settings.password))
      return false;
    return true;
  }

  // Every option of the handle from its defaults; the kept connection stays in the handle.
  void SetAll(Applied wanted) {
    // The reset also drops the callbacks and the pointers to this object, so everything below has
    // to be set again, whichever setting it was that changed.
    curl_easy_reset(curl);
    // Keeps the library from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, wanted.verbose ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Impl::OnDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    // The progress callback is called only while this is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // A redirect is not followed: its 3xx status goes back to the caller as the reply.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to be for the host asked for; the check of its issuer is the
    // option above.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    if (!wanted.ca.empty()) {
      // The extra CA is trusted beside the system's own, which stay in the CA folder.
      curl_easy_setopt(curl, CURLOPT_CAINFO, wanted.ca.c_str());
      curl_easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    if (!wanted.userAgent.empty())
      curl_easy_setopt(curl, CURLOPT_USERAGENT, wanted.userAgent.c_str());
    switch (wanted.proxyMode) {
      // An empty string turns the proxy off altogether, including one named by the environment's
      // variables; leaving the option unset would let those apply, as System mode does.
      case HttpProxyMode::Direct: curl_easy_setopt(curl, CURLOPT_PROXY, ""); break;
      case HttpProxyMode::Named:
        curl_easy_setopt(curl, CURLOPT_PROXY, wanted.proxy.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        break;
      case HttpProxyMode::System:
        break;  // the environment's proxy variables, as the system sets them
    }
    if (!wanted.proxyUser.empty()) {
      curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, wanted.proxyUser.c_str());
      curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, wanted.proxyPassword.c_str());
    }
    if (!wanted.user.empty()) {
      curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(curl, CURLOPT_USERNAME, wanted.user.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, wanted.password.c_str());
    }
    // The library keeps the pointer to the header list without copying it, so the list has to
    // outlive its use by the handle. The old one is freed only after the reset and the new list
    // have taken its place.
    curl_slist* old = headers;
    headers = nullptr;
    if (wanted.body != Body::Get) {
      headers = curl_slist_append(headers, ("Content-Type: " + wanted.contentType).c_str());
      // A name with nothing after the colon removes that header. Without it the library may
      // announce a larger body with "Expect: 100-continue" and wait for the server's consent
      // before sending it.
      headers = curl_slist_append(headers, "Expect:");
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    curl_slist_free_all(old);
    switch (wanted.body) {
      case Body::Get: curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L); break;
      case Body::Fields: curl_easy_setopt(curl, CURLOPT_POST, 1L); break;
      case Body::Once:
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Impl::OnReadOnce);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &Impl::OnSeekOnce);
        curl_easy_setopt(curl, CURLOPT_SEEKDATA, this);
        break;
      case Body::None: break;
    }
    // The reset cleared the URL and the time-outs too. Clearing the notes of them makes Prepare
    // set the URL again, and any time-out other than 0.
    appliedUrl.clear();
    appliedConnectTimeoutMs = appliedTimeoutMs = 0;
    applied = std::move(wanted);
  }

  // Readies the handle for one exchange. `res` and `body` are kept by address, not copied, so both
  // must last until curl_easy_perform has returned.
  void Prepare(const std::string& url, HttpResult& res, const std::string* body,
               const std::string& contentType) {
    if (!Current(body, contentType)) SetAll(Wanted(body, contentType));
    // Only now can the callbacks store anything; Finish takes the pointer away again.
    result = &res;
    tooLong = writeFailed = replyStarted = headersOut = false;
    // The library need not write to this buffer on every failure, so an old text would otherwise
    // be reported for a new error.
    errorBuffer[0] = '\0';
    if (url != appliedUrl) {
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      appliedUrl = url;
    }
    // 0 is the library's default for both: no limit of its own, its own connect limit.
    const long connectMs = std::max(settings.connectTimeoutMs, 0L);
    if (connectMs != appliedConnectTimeoutMs) {
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
      appliedConnectTimeoutMs = connectMs;
    }
    const long timeoutMs = std::max(settings.timeoutMs, 0L);
    if (timeoutMs != appliedTimeoutMs) {
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
      appliedTimeoutMs = timeoutMs;
    }
    onceBody = nullptr;
    onceRead = 0;
    // The library reads the body from this memory during the exchange and makes no copy. A null
    // body cannot get here, since Current and Wanted both give Body::Get for it.
    if (applied.body == Body::Fields) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    if (applied.body == Body::Once) onceBody = body;
    // With the size given, the body may contain zero bytes, and a body handed over by OnReadOnce
    // can be announced with its length.
    if (body)
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }

  // Runs after failures as well as successes, so kHttpComplete ends every exchange that Perform
  // starts.
  void Finish(CURLcode code, HttpResult& res) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    res.status = status;
    if (code != CURLE_OK) {
      // The buffer holds the more exact words, such as the host concerned; the general text for
      // the code stands in when it is empty. A cause found by OnBody replaces both, because the
      // library only knows that a callback refused data.
      std::string detail = *errorBuffer ? errorBuffer : curl_easy_strerror(code);
      if (tooLong)
        detail = "reply longer than " + std::to_string(settings.maxReplyBytes) + " bytes";
      if (writeFailed) {
        res.fileError = true;
        detail = "the local file could not be written";
      }
      res.error = ErrorNumber(code, detail);
      res.errorText = detail;
      // After most failures the status is cleared to say that no reply came. The causes listed
      // here can strike when the status line has already arrived: a reply that times out half-way
      // through its body keeps its 200 beside the error.
      if (!tooLong && !writeFailed && code != CURLE_PARTIAL_FILE &&
          code != CURLE_OPERATION_TIMEDOUT && code != CURLE_ABORTED_BY_CALLBACK &&
          code != CURLE_RECV_ERROR)
        res.status = 0;
    }
    Event(kHttpComplete, host);
    result = nullptr;
  }

  // Raises kHttpResolving for every exchange, even when a kept connection needs no look-up.
  HttpResult Perform(const std::string& url, const std::string* body,
                     const std::string& contentType) {
    HttpResult res;
    Prepare(url, res, body, contentType);
    Event(kHttpResolving, host);
    const CURLcode code = curl_easy_perform(curl);
    Finish(code, res);
    return res;
  }
};

HttpConnection::HttpConnection(std::string host, bool secure, int port, HttpSettings settings)
    : impl_(std::make_unique<Impl>()) {
  GlobalInit();
  // A port given apart replaces the one in the name: "host:8080" with port 9000 becomes
  // "host:9000". In a name with "]" the colons may belong to an IPv6 address, so nothing is cut
  // from it.
  if (port != 0) {
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(']') == std::string::npos) host.erase(colon);
    host += ":" + std::to_string(port);
  }
  impl_->host = std::move(host);
  impl_->secure = secure;
  impl_->settings = std::move(settings);
  // Null when the library cannot make a handle; Post and Get then answer with an error instead of
  // starting an exchange.
  impl_->curl = curl_easy_init();
}

HttpConnection::~HttpConnection() {
  // The handle goes first, since it still points to the header list. The Impl is whole at this
  // time, which matters because closing the kept connection may still call OnDebug.
  if (impl_->curl) curl_easy_cleanup(impl_->curl);
  curl_slist_free_all(impl_->headers);
}

// Changes made through this reference apply from the next request, when Prepare compares them with
// what the handle holds; no new connection object is needed.
HttpSettings& HttpConnection::Settings() { return impl_->settings; }
const std::string& HttpConnection::Host() const { return impl_->host; }
bool HttpConnection::Secure() const { return impl_->secure; }

// The path is appended as it stands, so it has to begin with "/" and be escaped already.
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

// The download is written under the name with ".part" added, in the same folder, so that the final
// step is a rename within one file system. An existing `file` stays untouched until then.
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
  // Cleared before the stream is closed, so that a later Post or Get collects its reply in memory
  // again.
  impl_->file = nullptr;
  // On the disk before it takes its name: a crash never leaves a cut file under it.
  const bool synced = std::fflush(out) == 0 && ::fsync(fileno(out)) == 0;
  // fclose stands first so that it runs even when the flush or the sync failed.
  const bool closed = std::fclose(out) == 0 && synced;
  std::error_code ec;
  // Only when the exchange itself went well; otherwise its own error is the one to report.
  if (!closed && res.Ok()) {
    res.fileError = true;
    res.errorText = "the local file could not be written";
  }
  const uint64_t expected = res.hasContentLength ? res.contentLength : 0;
  // An error page also ends up in the temporary file, and the status check keeps it from replacing
  // a good one. With 500 bytes announced, 500 received are put in place; without a length only an
  // empty body passes.
  if (res.Ok() && !res.fileError && res.status == 200 && res.bytes == expected) {
    fs::rename(part, file, ec);
    if (!ec) {
      res.saved = true;
      return res;
    }
    res.fileError = true;
    res.errorText = "cannot move the download into place: " + ec.message();
  }
  // Reached on every outcome but success, a failed rename included. The result of the removal is
  // not reported, as `res` already holds the reason.
  fs::remove(part, ec);
  return res;
}
