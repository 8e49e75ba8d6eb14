// SPDX-License-Identifier: MIT
// For machines without an ALSA sequencer (/dev/snd/seq), preloaded into
// Qtractor, which will not start a session without one: snd_seq_open hands
// out a sequencer of one client whose own ports are there and nothing else,
// with no events; every call on it succeeds doing nothing. The info
// structures the callers fill in and read stay ALSA's own. The symbols carry
// ALSA's version (alsa_seq_standin.map), or Qtractor's references would pass
// them by.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

extern "C" {

// The machine need not have ALSA's headers; these are only ever pointed at.
struct snd_seq_t;
struct snd_seq_event_t;
struct snd_seq_client_info_t;
struct snd_seq_port_info_t;
struct snd_seq_queue_status_t;
struct snd_seq_queue_tempo_t;
struct snd_seq_queue_timer_t;
struct snd_seq_query_subscribe_t;
struct snd_seq_remove_events_t;
struct snd_seq_port_subscribe_t;
std::size_t snd_seq_queue_status_sizeof();
std::size_t snd_seq_queue_tempo_sizeof();
void snd_seq_port_info_set_client(snd_seq_port_info_t* info, int client);
void snd_seq_port_info_set_port(snd_seq_port_info_t* info, int port);

namespace {
int standin;
snd_seq_t* const kStandin = reinterpret_cast<snd_seq_t*>(&standin);
constexpr int kClient = 128;
int nextPort = 0;
int quiet[2] = {-1, -1};  // what callers poll for input: a pipe nobody writes to
}  // namespace

int snd_seq_open(snd_seq_t** handle, const char*, int, int) {
  if (quiet[0] < 0 && pipe(quiet) != 0) return -errno;
  *handle = kStandin;
  return 0;
}
int snd_seq_close(snd_seq_t*) { return 0; }
int snd_seq_client_id(snd_seq_t*) { return kClient; }
int snd_seq_set_client_name(snd_seq_t*, const char*) { return 0; }
int snd_seq_alloc_queue(snd_seq_t*) { return 0; }
int snd_seq_free_queue(snd_seq_t*, int) { return 0; }
int snd_seq_control_queue(snd_seq_t*, int, int, int, snd_seq_event_t*) { return 0; }
int snd_seq_create_simple_port(snd_seq_t*, const char*, unsigned int, unsigned int) { return nextPort++; }
int snd_seq_delete_simple_port(snd_seq_t*, int) { return 0; }
int snd_seq_drain_output(snd_seq_t*) { return 0; }
int snd_seq_drop_input(snd_seq_t*) { return 0; }
int snd_seq_drop_output(snd_seq_t*) { return 0; }
int snd_seq_event_input(snd_seq_t*, snd_seq_event_t** event) {
  *event = nullptr;
  return -EAGAIN;
}
int snd_seq_event_input_pending(snd_seq_t*, int) { return 0; }
int snd_seq_event_output(snd_seq_t*, snd_seq_event_t*) { return 0; }
int snd_seq_event_output_direct(snd_seq_t*, snd_seq_event_t*) { return 0; }
int snd_seq_get_any_client_info(snd_seq_t*, int, snd_seq_client_info_t*) { return -ENOENT; }
int snd_seq_get_any_port_info(snd_seq_t*, int client, int port, snd_seq_port_info_t* info) {
  if (client != kClient || port < 0 || port >= nextPort) return -ENOENT;
  snd_seq_port_info_set_client(info, client);
  snd_seq_port_info_set_port(info, port);
  return 0;
}
int snd_seq_get_port_info(snd_seq_t* seq, int port, snd_seq_port_info_t* info) {
  return snd_seq_get_any_port_info(seq, kClient, port, info);
}
int snd_seq_set_port_info(snd_seq_t*, int, snd_seq_port_info_t*) { return 0; }
int snd_seq_get_queue_status(snd_seq_t*, int, snd_seq_queue_status_t* status) {
  std::memset(status, 0, snd_seq_queue_status_sizeof());
  return 0;
}
int snd_seq_get_queue_tempo(snd_seq_t*, int, snd_seq_queue_tempo_t* tempo) {
  std::memset(tempo, 0, snd_seq_queue_tempo_sizeof());
  return 0;
}
int snd_seq_set_queue_tempo(snd_seq_t*, int, snd_seq_queue_tempo_t*) { return 0; }
int snd_seq_set_queue_timer(snd_seq_t*, int, snd_seq_queue_timer_t*) { return 0; }
int snd_seq_poll_descriptors_count(snd_seq_t*, short) { return 1; }
int snd_seq_poll_descriptors(snd_seq_t*, pollfd* descriptors, unsigned int space, short events) {
  if (space < 1) return 0;
  descriptors[0] = {quiet[0], events, 0};
  return 1;
}
int snd_seq_query_next_client(snd_seq_t*, snd_seq_client_info_t*) { return -ENOENT; }
int snd_seq_query_next_port(snd_seq_t*, snd_seq_port_info_t*) { return -ENOENT; }
int snd_seq_query_port_subscribers(snd_seq_t*, snd_seq_query_subscribe_t*) { return -ENOENT; }
int snd_seq_remove_events(snd_seq_t*, snd_seq_remove_events_t*) { return 0; }
int snd_seq_subscribe_port(snd_seq_t*, snd_seq_port_subscribe_t*) { return 0; }
int snd_seq_unsubscribe_port(snd_seq_t*, snd_seq_port_subscribe_t*) { return 0; }

}  // extern "C"
