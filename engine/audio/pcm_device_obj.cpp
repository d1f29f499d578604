// Capture objects and their locked byte vector.
#include <cstdio>
#include <cstring>

#include "alsa_pcm.h"

// The mutex is made and destroyed with the vector itself, so a consumer still
// popping while its endpoint closes meets a live lock: nothing to do here.
void audiovector_init(_SndDevPcmVector*) {}
void audiovector_uninit(_SndDevPcmVector*) {}

void audiovector_push(_SndDevPcmVector* vector, const unsigned char* data, unsigned int n) {
  if (!vector || !data || n == 0) return;
  std::lock_guard<std::mutex> lock(vector->mutex);
  // At exactly the limit one more block is still taken.
  if (vector->bytes.size() - vector->head > kPcmVectorLimit) return;
  if (vector->head > 0 && vector->head >= vector->bytes.size() / 2) {
    // Taken bytes are dropped once they are half the storage: pops stay cheap.
    vector->bytes.erase(vector->bytes.begin(), vector->bytes.begin() + long(vector->head));
    vector->head = 0;
  }
  vector->bytes.insert(vector->bytes.end(), data, data + n);
}

unsigned int audiovector_pop(_SndDevPcmVector* vector, unsigned char* buffer, unsigned int n) {
  if (!vector || !buffer) return 0;
  std::lock_guard<std::mutex> lock(vector->mutex);
  if (vector->bytes.size() - vector->head < n) return 0;
  memcpy(buffer, vector->bytes.data() + vector->head, n);
  vector->head += n;
  if (vector->head == vector->bytes.size()) {
    vector->bytes.clear();
    vector->head = 0;
  }
  return n;
}

unsigned int audiovector_size(_SndDevPcmVector* vector) {
  if (!vector) return 0;
  std::lock_guard<std::mutex> lock(vector->mutex);
  return unsigned(vector->bytes.size() - vector->head);
}

void audiovector_clear(_SndDevPcmVector* vector) {
  if (!vector) return;
  std::vector<unsigned char> gone;
  std::lock_guard<std::mutex> lock(vector->mutex);
  gone.swap(vector->bytes);  // releases the storage
  vector->head = 0;
}

int audio_dev_init(_audio_dev_obj_t* obj) {
  if (!obj || obj->dev.channels <= 0 || obj->dev.format <= 0) return -1;
  if (obj->dev.capture) {
    audiovector_init(&obj->vector);
    if (!pcm_record_init(&obj->dev)) return 0;
    printf("*********wyl %s,%d  ******************\n", __func__, __LINE__);
    pcm_record_start_caputure(&obj->dev, true);
    return 1;
  }
  return pcm_playback_init(&obj->dev) ? 1 : 0;
}

void audio_dev_uninit(_audio_dev_obj_t* obj) {
  if (!obj) return;
  printf("====%s,%d  device_name:%s------------------\n", __func__, __LINE__, obj->dev.name);
  if (obj->dev.capture) {
    pcm_record_uninit(&obj->dev);
    audiovector_uninit(&obj->vector);
  } else {
    pcm_playback_uninit(&obj->dev);
  }
}

int audio_dev_get_dev_errno(_audio_dev_obj_t* obj) {
  if (!obj) return 0;
  printf("====%s,%d  device_name:%s------------------\n", __func__, __LINE__, obj->dev.name);
  return obj->dev.capture ? obj->dev.error.load() : 0;
}

int audio_dev_push_pcm_data_to_vector(_audio_dev_obj_t* obj, const unsigned char* data, unsigned int n) {
  if (obj) audiovector_push(&obj->vector, data, n);
  return 1;
}

unsigned int audio_dev_pop_pcm_data_from_vector(_audio_dev_obj_t* obj, unsigned char* buffer, unsigned int n) {
  return obj ? audiovector_pop(&obj->vector, buffer, n) : 0;
}

unsigned int audio_dev_get_vector_pcm_data_length(_audio_dev_obj_t* obj) {
  return obj ? audiovector_size(&obj->vector) : 0;
}

void audio_dev_clear_vector_pcm_data(_audio_dev_obj_t* obj) {
  if (obj) audiovector_clear(&obj->vector);
}
