// The page's worker: decodes the images the page is given and hands them and
// every request to the engine's module, so the page never waits on the work.
'use strict';

const engine = StudioEngine();
const PREVIEW_SIDE = 1280;

// The width and height in a PNG's or a JPEG's header, before any pixel is
// decoded: a size the engine refuses is refused before the browser decodes it.
function headerSize(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length >= 24 && view.getUint32(0) === 0x89504e47 && view.getUint32(12) === 0x49484452)
    return { width: view.getUint32(16), height: view.getUint32(20) };
  if (bytes.length >= 4 && view.getUint16(0) === 0xffd8) {
    for (let at = 2; at + 9 <= bytes.length; ) {
      if (bytes[at] !== 0xff) return null;
      const marker = bytes[at + 1];
      if (marker === 0xff) { at += 1; continue; }
      const length = view.getUint16(at + 2);
      // Start of frame: SOF0 to SOF15, but for DHT, JPG and DAC.
      if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc)
        return { width: view.getUint16(at + 7), height: view.getUint16(at + 5) };
      at += 2 + length;
    }
  }
  return null;
}

// Whether an image may hold pixels that are not opaque: a JPEG never does, a
// PNG when its colour type has alpha or it has a tRNS chunk before its pixels.
function mayHaveAlpha(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 26 || view.getUint32(0) !== 0x89504e47) return false;
  if (bytes[25] === 4 || bytes[25] === 6) return true;
  for (let at = 8; at + 8 <= bytes.length; ) {
    const type = view.getUint32(at + 4);
    if (type === 0x74524e53) return true;   // tRNS
    if (type === 0x49444154) return false;  // IDAT: the pixels begin
    at += 12 + view.getUint32(at);
  }
  return false;
}

// RGBA as the file holds it: alpha not premultiplied, no colour management.
// A 2D canvas keeps its pixels premultiplied, exact only where they are
// opaque, so an image with alpha is read through WebGL, which hands them back
// exactly (and much slower without a GPU); the 2D canvas is its fallback.
function readPixels(bitmap, into, alpha) {
  if (alpha && readThroughWebgl(bitmap, into)) return 'webgl';
  const { width, height } = bitmap;
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  into().set(context.getImageData(0, 0, width, height).data);
  return '2d';
}

// False where there is no WebGL 2, or it cannot take an image this large.
function readThroughWebgl(bitmap, into) {
  const { width, height } = bitmap;
  try {
    const gl = new OffscreenCanvas(1, 1).getContext('webgl2', { premultipliedAlpha: false });
    if (gl && width <= gl.getParameter(gl.MAX_TEXTURE_SIZE) && height <= gl.getParameter(gl.MAX_TEXTURE_SIZE)) {
      const texture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
      gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
      const framebuffer = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
      if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE) {
        gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, into());
        const ok = gl.getError() === gl.NO_ERROR;
        gl.deleteFramebuffer(framebuffer);
        gl.deleteTexture(texture);
        gl.getExtension('WEBGL_lose_context')?.loseContext();
        return ok;
      }
    }
  } catch (e) {
    // no WebGL here
  }
  return false;
}

// `size`: headerSize's, when the header gave one.
async function openImage(module, file, bytes, size) {
  if (size) {
    const fault = module.imageSizeFault(size.width, size.height);
    if (fault) return { error: fault };
  }
  const times = {};
  let start = performance.now();
  let bitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes], { type: file.type }), {
      imageOrientation: 'from-image', premultiplyAlpha: 'none', colorSpaceConversion: 'none',
    });
  } catch (e) {
    return { error: 'the image cannot be decoded: it is cut short or corrupt' };
  }
  times.decode = performance.now() - start;
  const fault = module.imageSizeFault(bitmap.width, bitmap.height);
  if (fault) return { error: fault };
  start = performance.now();
  let buffer = null;
  const decoder = readPixels(bitmap, () => {
    buffer = module.imageBuffer(bitmap.width, bitmap.height);
    if (!buffer) throw new Error('not enough memory');
    return buffer;
  }, mayHaveAlpha(bytes));
  times.pixels = performance.now() - start;
  sourceBitmap?.close();
  sourceBitmap = bitmap;
  return { width: bitmap.width, height: bitmap.height, decoder, times };
}

// The source as the page shows it, asked for once the first picture is shown:
// no larger than a screen shows it, so the page's thread never decodes or
// scales the whole image.
let sourceBitmap = null;
async function preview() {
  if (!sourceBitmap) return { error: 'no image is open' };
  const { width, height } = sourceBitmap;
  const scale = Math.min(1, PREVIEW_SIDE / Math.max(width, height));
  const preview = await createImageBitmap(sourceBitmap, {
    resizeWidth: Math.max(1, Math.round(width * scale)),
    resizeHeight: Math.max(1, Math.round(height * scale)), resizeQuality: 'high',
  });
  sourceBitmap.close();
  sourceBitmap = null;
  return { preview };
}

// The engine's buffer holds as many of the first bytes as it reads of any file.
function openPicture(module, file, bytes) {
  const buffer = module.pictureBuffer(bytes.length);
  buffer.set(bytes.subarray(0, buffer.length));
  return module.openPicture(file.name, bytes.length);
}

async function answer(request) {
  const module = await engine;
  switch (request.type) {
    case 'choices':
      return { dithers: module.dithers(), palettes: module.palettes() };
    case 'open': {
      const bytes = new Uint8Array(await request.file.arrayBuffer());
      // An image by the size in its header or, where that gives none, by its name.
      const size = headerSize(bytes);
      if (size || /\.(png|jpe?g)$/i.test(request.file.name))
        return { kind: 'image', ...(await openImage(module, request.file, bytes, size)) };
      // The engine tells a picture from a packed picture, by name or by bytes, as qmg does.
      const picture = openPicture(module, request.file, bytes);
      return picture.neither ? { error: 'not a PNG or JPEG image, nor a .PIC or .QMG picture' } : picture;
    }
    case 'preview':
      return preview();
    case 'render': {
      const start = performance.now();
      const result = module.render(request.palette, request.background, request.dither, request.fit === 'fill');
      result.times = { engine: performance.now() - start };
      return result;
    }
    case 'ranking': {
      // Each cell a small 4:3 bitmap, ready to show: 96 full pictures would
      // cost the page's thread a long paint at every frame.
      const result = module.ranking(request.dither, request.fit === 'fill');
      for (const cell of result.cells || []) {
        const picture = new ImageData(new Uint8ClampedArray(cell.pixels.buffer), 320, 200);
        cell.preview = await createImageBitmap(picture, { resizeWidth: 160, resizeHeight: 120, resizeQuality: 'medium' });
        delete cell.pixels;
      }
      return result;
    }
  }
  return { error: 'unknown request ' + request.type };
}

onmessage = async (event) => {
  const request = event.data;
  let result;
  try {
    result = await answer(request);
  } catch (e) {
    result = { error: String(e && e.message ? e.message : e) };
  }
  const transfer = [];
  for (const key of ['pixels', 'pic', 'qmg']) if (result[key]) transfer.push(result[key].buffer);
  if (result.preview) transfer.push(result.preview);
  for (const cell of result.cells || []) transfer.push(cell.preview);
  postMessage({ id: request.id, result }, transfer);
};
