// wss:// against a TLS WebSocket server on loopback with a certificate made for the test:
// trusted and matching opens; untrusted or naming another host fails as error then close.
#include <gtest/gtest.h>
#include <unistd.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ws/beast_web_socket.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

struct KeyAndCert {
    std::string KeyPem, CertPem;
};

// A self-signed P-256 certificate naming only "localhost".
KeyAndCert MakeCertificate() {
    KeyAndCert out;
    EVP_PKEY* key = EVP_PKEY_new();
    EVP_PKEY_CTX* kctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
    EVP_PKEY_keygen_init(kctx);
    EVP_PKEY_CTX_set_ec_paramgen_curve_nid(kctx, NID_X9_62_prime256v1);
    EVP_PKEY_keygen(kctx, &key);
    EVP_PKEY_CTX_free(kctx);

    X509* cert = X509_new();
    // Version numbers count from zero, so 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Offsets in seconds from now: valid from an hour ago until an hour ahead, so a certificate
    // has to be made for each run, not stored.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // An issuer equal to the subject makes it self-signed, so the certificate is also the CA file
    // that a client can trust.
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    // The alternative name is what host checking compares, and CA:TRUE lets the certificate act as
    // its own trust anchor.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Comes last because the signature covers every field set above.
    X509_sign(cert, key, EVP_sha256());

    BIO* b = BIO_new(BIO_s_mem());
    // No cipher is given, so the key is written unencrypted and loads without a password.
    PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long n = BIO_get_mem_data(b, &data);
    // data points into the BIO and has no terminating zero, so the bytes are copied by length
    // before BIO_free.
    out.KeyPem.assign(data, static_cast<size_t>(n));
    BIO_free(b);
    b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, cert);
    n = BIO_get_mem_data(b, &data);
    out.CertPem.assign(data, static_cast<size_t>(n));
    BIO_free(b);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

// Accepts TLS WebSocket sessions and keeps them open until it goes away.
class TlsServer {
public:
    explicit TlsServer(const KeyAndCert& kc) : mTls(ssl::context::tls_server), mAcceptor(mIoc) {
        mTls.use_certificate_chain(asio::buffer(kc.CertPem));
        mTls.use_private_key(asio::buffer(kc.KeyPem), ssl::context::pem);
        tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
        mAcceptor.open(at.protocol());
        mAcceptor.bind(at);
        mAcceptor.listen();
        // Queues work first, or run() would return at once.
        Accept();
        mThread = std::thread([this] { mIoc.run(); });
    }
    ~TlsServer() {
        // Ends run() even with reads outstanding; the join then guarantees that no handler uses
        // this object while its members go away.
        mIoc.stop();
        mThread.join();
    }
    uint16_t Port() const { return mAcceptor.local_endpoint().port(); }
    // The host name the last client sent in its hello.
    std::string ServerName() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mServerName;
    }

private:
    using Stream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
    void Accept() {
        mAcceptor.async_accept([this](beast::error_code ec, tcp::socket s) {
            if (ec) return;
            auto ws = std::make_shared<Stream>(std::move(s), mTls);
            mSessions.push_back(ws);
            // Accept() below runs without waiting for this handshake, so a client that refuses the
            // certificate ends only its own session.
            ws->next_layer().async_handshake(ssl::stream_base::server, [this, ws](beast::error_code ec) {
                if (ec) return;
                const char* sni = SSL_get_servername(ws->next_layer().native_handle(), TLSEXT_NAMETYPE_host_name);
                {
                    // Stored before the WebSocket handshake is answered, so the name is in place
                    // by the time a client sees its connection open.
                    std::lock_guard<std::mutex> lock(mMutex);
                    mServerName = sni ? sni : "";
                }
                ws->async_accept([ws](beast::error_code ec) {
                    if (ec) return;
                    auto buffer = std::make_shared<beast::flat_buffer>();
                    // One outstanding read lets Beast answer control frames, such as a close. The
                    // captured buffer must live as long as the read.
                    ws->async_read(*buffer, [ws, buffer](beast::error_code, size_t) {});
                });
            });
            Accept();
        });
    }
    ssl::context mTls;
    asio::io_context mIoc;
    tcp::acceptor mAcceptor;
    // Keeps each stream, and so its socket, alive after its handlers have finished. Only the
    // server thread touches it while that thread runs.
    std::vector<std::shared_ptr<Stream>> mSessions;
    std::mutex mMutex;
    std::string mServerName;
    std::thread mThread;
};

// Written by the client's callbacks while Attempt polls, hence the atomics and the mutex.
struct Outcome {
    std::atomic<bool> Opened{false};
    std::atomic<bool> Closed{false};
    std::mutex Mutex;
    std::string Error;
};

// Connects and waits (bounded) for open, or for error then close.
void Attempt(const std::string& url, const BeastWebSocketOptions& options, Outcome& o) {
    auto client = MakeBeastWebSocket(options);
    IWebSocketClient::Events ev;
    // The callbacks hold references to o, which belongs to the caller and outlives the client made
    // here.
    ev.OnOpen = [&] { o.Opened = true; };
    // An error alone does not end the wait below, so a test can check that a close follows it.
    ev.OnError = [&](const std::string& m) {
        std::lock_guard<std::mutex> lock(o.Mutex);
        o.Error = m;
    };
    ev.OnClose = [&](const std::string&) { o.Closed = true; };
    client->Connect(url, "", std::move(ev));
    auto until = std::chrono::steady_clock::now() + 5s;
    while (!o.Opened && !o.Closed && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    if (o.Opened) {
        EXPECT_TRUE(client->IsAlive());
    }
}

class TlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kc = MakeCertificate();
        // One file per process: test runs in parallel must not trade certificates.
        caFile = testing::TempDir() + "/pavoro_ws_test_ca_" + std::to_string(getpid()) + ".pem";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a client reads it.
        std::ofstream(caFile) << kc.CertPem;
        server = std::make_unique<TlsServer>(kc);
    }
    void TearDown() override { std::remove(caFile.c_str()); }

    KeyAndCert kc;
    std::string caFile;
    std::unique_ptr<TlsServer> server;
};

}  // namespace

TEST_F(TlsTest, TrustedCertificateForTheHostOpens) {
    BeastWebSocketOptions options;
    options.ExtraCaFile = caFile;
    Outcome o;
    Attempt("wss://localhost:" + std::to_string(server->Port()) + "/", options, o);
    EXPECT_TRUE(o.Opened) << o.Error;
    EXPECT_EQ(server->ServerName(), "localhost");
}

TEST_F(TlsTest, UntrustedCertificateIsRefused) {
    Outcome o;
    // The host name matches, so the missing CA file is the only reason to refuse.
    Attempt("wss://localhost:" + std::to_string(server->Port()) + "/", {}, o);
    EXPECT_FALSE(o.Opened);
    // Also fails when Attempt merely timed out, with neither flag set.
    EXPECT_TRUE(o.Closed);
    EXPECT_NE(o.Error.find("certificate verify failed"), std::string::npos) << o.Error;
}

TEST_F(TlsTest, CertificateForAnotherHostIsRefused) {
    BeastWebSocketOptions options;
    options.ExtraCaFile = caFile;
    Outcome o;
    // Same server, same trusted certificate, but it does not name 127.0.0.1.
    Attempt("wss://127.0.0.1:" + std::to_string(server->Port()) + "/", options, o);
    EXPECT_FALSE(o.Opened);
    EXPECT_TRUE(o.Closed);
    EXPECT_NE(o.Error.find("tls handshake"), std::string::npos) << o.Error;
}
