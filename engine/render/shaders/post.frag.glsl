// Screen effects over the drawn world. FRINGE 1: the world was drawn into uScene and is
// copied to the screen with its red and blue pulled apart towards the edges (the chromatic
// fringe of low health). FRINGE 0: only the hit flash, blended over what is there.
out vec4 fragColor;
uniform vec2 uSize;       // screen pixels
uniform float uFlash;     // 0..1
uniform float uFringe;    // 0..1
#if FRINGE
uniform sampler2D uScene;
#endif
void main() {
    vec2 uv = gl_FragCoord.xy / uSize;
    vec2 d = uv - 0.5;
    float edge = smoothstep(0.15, 0.75, length(d * vec2(uSize.x / uSize.y, 1.0)));
    // The flash reddens the whole view, most at the edges, like blood in the eyes.
    float flash = uFlash * (0.3 + 0.5 * edge);
    vec3 red = vec3(0.55, 0.0, 0.0);
#if FRINGE
    vec2 shift = d * (0.012 * uFringe) * (0.3 + edge);
    vec3 c = vec3(texture(uScene, uv + shift).r, texture(uScene, uv).g, texture(uScene, uv - shift).b);
    fragColor = vec4(mix(c, red, flash), 1.0);
#else
    fragColor = vec4(red, flash);
#endif
}
