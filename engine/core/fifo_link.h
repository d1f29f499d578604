// A local link over two named FIFOs for a companion process on the same
// device (the web side): the server end writes "/tmp/fifosw" and reads
// "/tmp/fifocw", the client end the other way round. Each end opens its
// FIFOs in background threads and reopens them whenever the other side goes
// away; the threads live until the engine's stop at exit. Nothing in the
// system starts either end: the link is an interface the library offers.
#pragma once
#include <cstdint>

// Called on the end's reader thread with each chunk read (at most 16384
// bytes; the client's chunk is followed by a zero byte).
typedef void (*fifo_recv_callback)(unsigned char* bytes, int length);

// Ignore SIGPIPE, store the callback, create the end's FIFO (mode 0777) when
// missing and start the open and reader threads. A later call only replaces
// the callback. Both return 1; 0 when refused, as every start is while the
// engine stops (engine_gate.h).
int zark_fifo_server_init(fifo_recv_callback callback);
int zark_fifo_client_init(fifo_recv_callback callback);

// The stop at exit's: ends the threads of both ends and closes their
// descriptors; an end is not started again.
void fifo_link_stop(void);

// Write through the end's write descriptor: the write result, or the closed
// descriptor's value (-1) without writing. A client write that does not
// return a positive count closes the descriptor, to be reopened within a
// second; the server keeps its own. The server never waits for its reader:
// while the FIFO is full its messages are dropped (-1, EAGAIN).
int zark_fifo_server_send(const unsigned char* bytes, int length);
int zark_fifo_client_send(const unsigned char* bytes, int length);
int zark_fifo_to_webfifo(int address, const unsigned char* bytes, int length);  // the server end; address unused

// A request frame "<T...>" of the seven bytes and their checksum, sent on the
// client end.
int rfifo_client_send_cmd_zarkeno(uint8_t address, uint8_t sequence, uint8_t command, uint8_t sub, uint8_t data0,
                                  uint8_t data1, uint8_t data2);

// Status messages on the server end, 3 bytes each: C0 F2 and the mask of
// connected RTMP URL slots (bits 2k and 2k+1 for slot k, 0 while pushing is
// off); C0 02 and 1 while a recording runs, else 0. The send result.
int rfifo_msg_ack_stream_status(void);
int rfifo_msg_ack_record_status(void);
