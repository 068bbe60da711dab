/* An integrator's first vzSDK program: connect to one device, save a
 * snapshot of its live picture and record ten seconds of it.
 *
 *   snapshot_record HOST PORT FOLDER [SECONDS]
 *
 * Build against the installed library:
 *   cc snapshot_record.c $(pkg-config --cflags --libs vzSDK) -o snapshot_record
 *
 * The snapshot goes to FOLDER/snapshot.jpg, the recording into FOLDER (the
 * SDK names the file). Exit code 0 when both were written. */
#define _POSIX_C_SOURCE 200809L
#include <vzSDK.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

/* What the record-stop event reports; written on the thread that stops the
 * recording (this one, in vzNet_StopNmlRec), read after it returned. */
static char g_record_name[4096];
static long long g_record_bytes = -1;

static void OnRecStart(const char* Addr, int32_t Port, int32_t Chl, int32_t RecType, double StartTime,
                       const char* FileName, int32_t* Extra) {
  (void)StartTime;
  (void)Extra;
  printf("recording %s:%d channel %d (type %d) into %s\n", Addr, Port, Chl, RecType, FileName);
}

static void OnRecStop(const char* Addr, int32_t Port, int32_t Chl, int32_t RecType, int64_t FileSize,
                      double StartTime, double StopTime, const char* FileName, int32_t Extra) {
  (void)Addr;
  (void)Port;
  (void)Chl;
  (void)RecType;
  (void)Extra;
  snprintf(g_record_name, sizeof g_record_name, "%s", FileName);
  g_record_bytes = (long long)FileSize;
  printf("recorded %.1f s, %lld bytes\n", (StopTime - StartTime) * 86400.0, (long long)FileSize);
}

static void SleepMs(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: snapshot_record HOST PORT FOLDER [SECONDS]\n");
    return 2;
  }
  const char* host = argv[1];
  const int port = atoi(argv[2]);
  const char* folder = argv[3];
  const int seconds = argc > 4 ? atoi(argv[4]) : 10;

  mkdir(folder, 0755); /* an existing folder is fine */

  vzNetHandle h = NULL;
  if (!vzNet_Init(&h, devNone, 0, 0, 0, 0)) {
    fprintf(stderr, "vzNet_Init failed\n");
    return 1;
  }
  vzNet_SetRecordEvent(h, OnRecStart, OnRecStop, NULL);
  vzNet_SetRecPath(h, folder, folder, folder);
  /* No window shows the picture: decode every frame so that a snapshot
   * can be taken. */
  vzNet_SetDecodeStyle(h, Decode_All);
  int ok = 0;
  if (!vzNet_Connect(h, "admin", "admin", host, host, port, 3000)) {
    fprintf(stderr, "cannot connect to %s:%d\n", host, port);
    goto done;
  }
  if (!vzNet_Play(h, 1, 1, 0)) {
    fprintf(stderr, "the device refused the stream\n");
    goto done;
  }

  /* The first picture arrives after the first key frame: try for up to
   * ten seconds. */
  char jpg[4096];
  snprintf(jpg, sizeof jpg, "%s/snapshot.jpg", folder);
  remove(jpg); /* the SDK never overwrites a file */
  int saved = 0;
  for (int i = 0; i < 100 && !saved; ++i) {
    saved = vzNet_SaveToJpg(h, 0, jpg);
    if (!saved) SleepMs(100);
  }
  if (!saved) {
    fprintf(stderr, "no picture to save\n");
    goto done;
  }
  printf("snapshot %s\n", jpg);

  if (!vzNet_StartNmlRec(h, 0)) {
    fprintf(stderr, "cannot start recording (record file names must fit 63 characters)\n");
    goto done;
  }
  SleepMs(seconds * 1000L);
  vzNet_StopNmlRec(h, 0);

  struct stat st;
  ok = g_record_bytes > 256 && stat(g_record_name, &st) == 0 && st.st_size == g_record_bytes;
  if (!ok) fprintf(stderr, "the recording is missing or empty\n");

done:
  vzNet_Stop(h);
  vzNet_DisConn(h);
  vzNet_Free(h);
  return ok ? 0 : 1;
}
