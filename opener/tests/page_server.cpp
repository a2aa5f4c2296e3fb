/*
 * Serves one fixed HTML page over HTTP on an IPv4 loopback port chosen by the system. The
 * constructor binds port 0, reads back the port actually bound into State, and then connects serve
 * to the threaded service's "run" signal with a pointer to that State. State belongs to the
 * PageServer, and the destructor stops and closes the service before State is freed. ok() reports
 * a nonzero port, and origin() builds the address a test loads.
 */
#include "page_server.hpp"

#include <gio/gio.h>

namespace opener::testing {

struct PageServer::State {
  std::string html;
  GSocketService* service = nullptr;
  guint16 port = 0;
};

namespace {

// Reads the request head, then answers with the page whatever was asked.
gboolean serve(GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  const auto* state = static_cast<const PageServer::State*>(data);
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  std::string head;
  char buffer[1024];
  // Reads until the blank line that ends the headers; any request body is ignored. A read of 0
  // (peer closed) or -1 (error) drops the connection without an answer.
  while (head.find("\r\n\r\n") == std::string::npos) {
    const gssize read = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
    if (read <= 0) return TRUE;
    head.append(buffer, static_cast<std::size_t>(read));
  }
  // Content-Length is the byte size of the UTF-8 page, and Connection: close matches the socket
  // being closed right after the write.
  const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                               std::to_string(state->html.size()) + "\r\nConnection: close\r\n\r\n" + state->html;
  g_output_stream_write_all(out, response.data(), response.size(), nullptr, nullptr, nullptr);
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  return TRUE;
}

}  // namespace

PageServer::PageServer(std::string html) : state_(std::make_unique<State>()) {
  state_->html = std::move(html);
  // At most 4 connections are served at once, each on a thread from the service's pool.
  state_->service = g_threaded_socket_service_new(4);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 lets the system choose a free port; effective receives the address actually bound.
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* effective = nullptr;
  const bool added = g_socket_listener_add_address(G_SOCKET_LISTENER(state_->service), address, G_SOCKET_TYPE_STREAM,
                                                   G_SOCKET_PROTOCOL_TCP, nullptr, &effective, nullptr);
  g_object_unref(address);
  g_object_unref(loopback);
  // When binding fails, port stays 0, so ok() returns false and origin() ends in ":0".
  if (!added) return;
  state_->port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
  g_object_unref(effective);
  g_signal_connect(state_->service, "run", G_CALLBACK(serve), state_.get());
  g_socket_service_start(state_->service);
}

PageServer::~PageServer() {
  if (state_->service != nullptr) {
    g_socket_service_stop(state_->service);
    g_socket_listener_close(G_SOCKET_LISTENER(state_->service));
    g_object_unref(state_->service);
  }
}

bool PageServer::ok() const { return state_->port != 0; }

std::string PageServer::origin() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

}  // namespace opener::testing
