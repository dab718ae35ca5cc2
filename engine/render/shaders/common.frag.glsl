
uniform vec4 uFog;        // y: density, z: start, w: end
uniform vec3 uFogColor;   // linear
uniform vec3 uCameraPos;
uniform vec4 uScreen;     // 1 / width, 1 / height, width / height, grain seed
uniform vec2 uPost;       // vignette on, grain on
float fogAmount(float d) {
#if FOG_MODE == 0
    return clamp((d - uFog.z) / max(uFog.w - uFog.z, 1e-4), 0.0, 1.0);
#elif FOG_MODE == 1
    return 1.0 - exp(-uFog.y * d);
#elif FOG_MODE == 2
    float k = uFog.y * d;
    return 1.0 - exp(-k * k);
#else
    return 0.0;
#endif
}
vec3 toDisplay(vec3 c) {
    // Filmic curve (Narkowicz's fit), then the display gamma.
    c = (c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14);
    c = sqrt(clamp(c, 0.0, 1.0));
#if POST
    // Vignette and a little film grain, each switchable (uPost x and y, 0 or 1).
    vec2 d = (gl_FragCoord.xy * uScreen.xy - 0.5) * vec2(uScreen.z, 1.0);
    float vignette = mix(1.0, smoothstep(1.05, 0.25, length(d)), 0.75 * uPost.x);
    float n = fract(sin(dot(floor(gl_FragCoord.xy) + uScreen.w, vec2(12.9898, 78.233))) * 43758.5453);
    c *= vignette * (1.0 - 0.06 * n * uPost.y);
#endif
    return c;
}
