// The overlay's EGL platform: a headless EGL display on the GPU's GBM device
// and the GL read-back of exported frames. On a host (DEVICE_SIM) the card
// node is the simulated one and frames arrive in shared memory instead.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
// After gl3.h, whose types it uses.
#include <GLES2/gl2ext.h>
#include <fcntl.h>
#include <gbm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "devroot.h"
#include "html_overlay.h"
#include "html_overlay_gpu.h"

namespace {

// Filled in by initGpu and called by overlay_read_egl_image without a null test, so a frame may be
// read only after initGpu has succeeded.
PFNGLEGLIMAGETARGETTEXTURE2DOESPROC g_image_target_texture = nullptr;

// The EGL and GL string queries return null on an error, and null must not reach printf's %s.
const char* or_null(const char* text) { return text ? text : "NULL"; }
const char* gl_text(GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); }

}  // namespace

// The EGL half of the set-up; on failure after the display was initialised
// the context is destroyed and the display terminated.
bool HTMLOverlay::initGpu() {
  // An extension entry point, so it is looked up at run time; without it the display stays
  // EGL_NO_DISPLAY and set-up ends here.
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display =
      get_platform_display ? get_platform_display(EGL_PLATFORM_GBM_KHR, ctx_.gbm, nullptr) : EGL_NO_DISPLAY;
  if (display == EGL_NO_DISPLAY) {
    fprintf(stderr, "Failed to get EGL display using eglGetDisplay\n");
    return false;
  }
  if (!eglInitialize(display, nullptr, nullptr)) {
    fprintf(stderr, "Failed to initialize EGL\n");
    return false;
  }
  // The colour sizes are minimums, not exact values. A pbuffer config is enough, since this
  // context draws to no window.
  const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                      EGL_RED_SIZE,        8,                  EGL_GREEN_SIZE,   8,
                                      EGL_BLUE_SIZE,       8,                  EGL_ALPHA_SIZE,   8,
                                      EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_CONTEXT_PRIORITY_LEVEL_IMG,
                                       EGL_CONTEXT_PRIORITY_HIGH_IMG, EGL_NONE};
  // The context needs some surface to be made current on. Its size does not matter, because frames
  // are read through a framebuffer object.
  const EGLint surface_attributes[] = {EGL_WIDTH, 2, EGL_HEIGHT, 2, EGL_NONE};
  // eglChooseConfig also succeeds when nothing matches, with a count of 0, hence the second test.
  // Further down the chain a step runs only if the one before it succeeded.
  if (!eglChooseConfig(display, config_attributes, &config, 1, &count) || count < 1) {
    fprintf(stderr, "Failed to choose EGL config\n");
  } else if ((context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes)) == EGL_NO_CONTEXT) {
    fprintf(stderr, "Failed to create EGL context\n");
  } else if ((surface = eglCreatePbufferSurface(display, config, surface_attributes)) == EGL_NO_SURFACE) {
    fprintf(stderr, "Failed to create EGL surface\n");
  } else if (!(g_image_target_texture = reinterpret_cast<PFNGLEGLIMAGETARGETTEXTURE2DOESPROC>(
                   eglGetProcAddress("glEGLImageTargetTexture2DOES")))) {
    fprintf(stderr, "Failed to get glEGLImageTargetTexture2DOES\n");
  } else {
    printf("EGL initialized OK\n");
    // ctx_ gets the handles once all of them exist, so a failed set-up leaves no dead handle there
    // for prepareEGLPlatform or releaseEGLPlatform to use.
    ctx_.egl_display = display;
    ctx_.egl_config = config;
    ctx_.egl_surface = surface;
    ctx_.egl_context = context;
    return true;
  }
  // The handles start as the EGL_NO_ values, so just what the chain got round to making is
  // destroyed, and the display goes last.
  if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  eglTerminate(display);
  return false;
}

// The GBM device uses the descriptor without owning it, so it is destroyed before the close. An
// EGL display made on the device has to be terminated before this call. Resetting both fields
// makes a second call harmless.
void HTMLOverlay::releaseGpu() {
  if (ctx_.gbm) gbm_device_destroy(ctx_.gbm);
  ctx_.gbm = nullptr;
  if (ctx_.drm_fd >= 0) close(ctx_.drm_fd);
  ctx_.drm_fd = -1;
}

bool HTMLOverlay::initEGLPlatform() {
  ctx_.drm_fd = open(device_path("/dev/dri/card0").c_str(), O_RDWR | O_CLOEXEC);
  if (ctx_.drm_fd < 0) {
    fprintf(stderr, "Failed to open DRM device\n");
    return false;
  }
#if KV_SIMULATORS
  // This path returns before a GBM device or EGL display is made. shm_frames_ has to be set by
  // then, because initBackend picks the shared-memory start-up of WPE from it.
  if (std::getenv("DEVICE_SIM")) {
    // The simulated card has no GPU behind it: WebKit renders in software and
    // hands its frames over in shared memory.
    shm_frames_ = true;
    printf("HTMLOverlay: frames in shared memory\n");
    ctx_.initialize();
    return true;
  }
#endif
  ctx_.gbm = gbm_create_device(ctx_.drm_fd);
  if (!ctx_.gbm) {
    fprintf(stderr, "Failed to create GBM device\n");
    releaseGpu();
    return false;
  }
  if (!initGpu()) {
    fprintf(stderr, "Failed to create EGL context\n");
    releaseGpu();
    return false;
  }
  auto display = static_cast<EGLDisplay>(ctx_.egl_display);
  auto surface = static_cast<EGLSurface>(ctx_.egl_surface);
  auto context = static_cast<EGLContext>(ctx_.egl_context);
  if (!eglMakeCurrent(display, surface, surface, context)) {
    fprintf(stderr, "Failed to make current\n");
    // EGL puts off destroying a context that is still current, so it is unbound first. The GBM
    // device goes last, after the display built on it.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
    eglTerminate(display);
    ctx_.egl_display = ctx_.egl_config = ctx_.egl_surface = ctx_.egl_context = nullptr;
    releaseGpu();
    return false;
  }
  ctx_.initialize();
  // Must follow eglMakeCurrent: glGetString needs a current context.
  dumpEGLInfo();
  return true;
}

// The first successful call does the whole set-up; later ones just bind the context again, undoing
// releaseEGLPlatform. A context is current per thread, so call it on the thread that will read
// frames.
bool HTMLOverlay::prepareEGLPlatform() {
  if (platform_ready_) {
    if (ctx_.egl_display) {
      auto display = static_cast<EGLDisplay>(ctx_.egl_display);
      auto surface = static_cast<EGLSurface>(ctx_.egl_surface);
      if (!eglMakeCurrent(display, surface, surface, static_cast<EGLContext>(ctx_.egl_context))) {
        fprintf(stderr, "Failed to make current\n");
        return false;
      }
    }
    return true;
  }
  if (!initEGLPlatform()) {
    printf("initEGLPlatform failed\n");
    return false;
  }
  // Comes after initEGLPlatform because it hands WPE the display made there, or relies on
  // shm_frames_ set there.
  platform_ready_ = initBackend();
  return platform_ready_;
}

// Unbinds the context but keeps it, the display and the GBM device, so that the next
// prepareEGLPlatform need not build them again.
void HTMLOverlay::releaseEGLPlatform() {
  if (ctx_.egl_display)
    eglMakeCurrent(static_cast<EGLDisplay>(ctx_.egl_display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void HTMLOverlay::dumpEGLInfo() {
  auto display = static_cast<EGLDisplay>(ctx_.egl_display);
  printf("===== EGL/GLES Version Info =====\n");
  printf("EGL Vendor: %s\n", or_null(eglQueryString(display, EGL_VENDOR)));
  printf("EGL Version: %s\n", or_null(eglQueryString(display, EGL_VERSION)));
  printf("EGL Client APIs: %s\n", or_null(eglQueryString(display, EGL_CLIENT_APIS)));
  printf("GL Vendor: %s\n", or_null(gl_text(GL_VENDOR)));
  printf("GL Renderer: %s\n", or_null(gl_text(GL_RENDERER)));
  printf("GL Version: %s\n", or_null(gl_text(GL_VERSION)));
  printf("GLSL Version: %s\n", or_null(gl_text(GL_SHADING_LANGUAGE_VERSION)));
  printf("EGL Extensions: %s\n", or_null(eglQueryString(display, EGL_EXTENSIONS)));
  printf("GL Extensions: %s\n", or_null(gl_text(GL_EXTENSIONS)));
}

// GLES cannot read a texture back directly, so the image becomes the storage of a texture, which
// is attached to a framebuffer and read from there. rgba must hold 1280 x 720 x 4 = 3,686,400
// bytes; rows of 5120 bytes already meet GL's default 4-byte packing, so there are no gaps.
void overlay_read_egl_image(void* egl_image, uint8_t* rgba) {
  GLuint texture = 0, framebuffer = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  g_image_target_texture(GL_TEXTURE_2D, static_cast<GLeglImageOES>(egl_image));
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  // Rows as GL returns them from (0, 0), passed on unchanged.
  glReadPixels(0, 0, HTMLOverlay::kWidth, HTMLOverlay::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glFinish();
  eglWaitGL();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &texture);
  // The caller hands the image back to WPE soon after this returns, so the GL work that refers to
  // it, deletions included, is finished first.
  glFinish();
}
