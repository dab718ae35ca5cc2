
in vec3 vWorld;
in vec3 vNormal;
out vec4 fragColor;
uniform vec3 uAlbedo;
uniform float uAlpha;
uniform vec3 uEmission;
uniform vec2 uShine;  // x: exponent, y: strength
vec2 gShine;          // this pixel's (a roughness map varies it)
uniform vec3 uAmbient;
#if MODEL
in vec2 vUV;
in vec4 vTangent;
uniform sampler2D uAlbedoMap;  // sRGB colour, alpha
uniform sampler2D uNormalMap;  // tangent space
uniform sampler2D uRoughMap;   // green: roughness
uniform vec2 uSurface;         // x: normal scale, y: roughness factor
#endif
#if TEXTURED
uniform sampler2D uTex;
uniform vec2 uTiling;
uniform float uTexStrength;
#endif
#if N_SPOT > 0
uniform vec4 uSpotPos[N_SPOT];    // xyz position, w range
uniform vec4 uSpotDir[N_SPOT];    // xyz the way it shines, w cos of the outer half angle
uniform vec4 uSpotColor[N_SPOT];  // rgb colour times intensity, w cos of the inner half angle
#endif
#if N_POINT > 0
uniform vec4 uPointPos[N_POINT];  // xyz position, w range
uniform vec3 uPointColor[N_POINT];
#endif
#if N_DIR > 0
uniform vec3 uDirDir[N_DIR];
uniform vec3 uDirColor[N_DIR];
#endif
#if SHADOW > 0
in vec4 vShadow;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadow;  // x: texel size, y: strength
float shadowFactor() {
    vec3 p = vShadow.xyz / max(vShadow.w, 1e-5) * 0.5 + 0.5;
    float inside = step(0.0, vShadow.w) * step(p.z, 0.9999);
#if SHADOW == 1
    float lit = texture(uShadowMap, p);
#else
    float d = uShadow.x * 0.75;
    float lit = 0.5 * (texture(uShadowMap, p + vec3(-d, d * 0.5, 0.0)) + texture(uShadowMap, p + vec3(d, -d * 0.5, 0.0)));
#endif
    return mix(1.0, mix(1.0, lit, uShadow.y), inside);
}
#endif

vec3 lightTerm(vec3 N, vec3 V, vec3 L, vec3 color, vec3 albedo) {
    float ndl = max(dot(N, L), 0.0);
    vec3 H = normalize(L + V);
    float highlight = pow(max(dot(N, H), 0.0), gShine.x) * gShine.y;
    return color * ndl * (albedo + vec3(highlight));
}
float distanceFalloff(float dist, float range) {
    float x = dist / range;
    float win = clamp(1.0 - x * x * x * x, 0.0, 1.0);
    return win * win / (1.0 + dist * dist);
}

#if FOG_MODE >= 0
// Light the fog scatters towards the eye between the eye and this point: the torch beam and
// lamp halos. The falloff 1 / (1 + d^2) integrates in closed form along the ray; a spot's cone
// is averaged over three points of the ray.
uniform float uScatter;
float rayIntegral(vec3 lightPos, vec3 dir, float len) {
    vec3 o = uCameraPos - lightPos;
    float tc = -dot(o, dir);
    float h2 = max(dot(o, o) - tc * tc, 0.0);
    float a = sqrt(1.0 + h2);
    return (atan((len - tc) / a) - atan(-tc / a)) / a;
}
vec3 inScatter(vec3 world, float len) {
    vec3 dir = (world - uCameraPos) / max(len, 1e-4);
    vec3 s = vec3(0.0);
#if N_SPOT > 0
    for (int i = 0; i < N_SPOT; ++i) {
        float reach = min(len, uSpotPos[i].w);
        float cone = 0.0;
        for (int k = 1; k <= 3; ++k) {
            vec3 q = uCameraPos + dir * (reach * (float(k) * 0.25)) - uSpotPos[i].xyz;
            float t = clamp((dot(normalize(q), uSpotDir[i].xyz) - uSpotDir[i].w) / max(uSpotColor[i].w - uSpotDir[i].w, 1e-4), 0.0, 1.0);
            cone += t * t * (3.0 - 2.0 * t);
        }
        s += uSpotColor[i].rgb * (cone / 3.0) * rayIntegral(uSpotPos[i].xyz, dir, reach);
    }
#endif
#if N_POINT > 0
    for (int i = 0; i < N_POINT; ++i) s += uPointColor[i] * rayIntegral(uPointPos[i].xyz, dir, min(len, uPointPos[i].w));
#endif
    return s * uScatter;
}
#endif

void main() {
    vec3 N = normalize(vNormal);
    vec3 toEye = uCameraPos - vWorld;
    float eyeDist = length(toEye);
    vec3 V = toEye / max(eyeDist, 1e-4);
    vec3 albedo = uAlbedo;
    gShine = uShine;
#if MODEL
    vec4 base = texture(uAlbedoMap, vUV);
    albedo *= base.rgb * base.rgb;
    vec3 T = normalize(vTangent.xyz - N * dot(N, vTangent.xyz));
    vec3 B = cross(N, T) * vTangent.w;
    vec3 nm = texture(uNormalMap, vUV).xyz * 2.0 - 1.0;
    nm.xy *= uSurface.x;
    N = normalize(T * nm.x + B * nm.y + N * max(nm.z, 0.05));
    float rough = clamp(uSurface.y * texture(uRoughMap, vUV).g, 0.05, 1.0);
    float gloss = 1.0 - rough;
    gShine = vec2(exp2(10.0 * gloss + 1.0), 0.04 + 0.5 * gloss * gloss);
#endif
#if TEXTURED
    // Projected along the surface's main axis in world space: scaled boxes never stretch it.
    vec3 a = abs(N);
    vec2 uv = (a.x > a.y && a.x > a.z) ? vWorld.zy : ((a.y > a.z) ? vWorld.xz : vWorld.xy);
    vec3 t = texture(uTex, uv * uTiling).rgb;
    albedo *= mix(vec3(1.0), t * t, uTexStrength);
#endif
    // Ambient a touch stronger from above, so floors and ceilings read apart in the dark.
    vec3 c = uAmbient * albedo * (0.8 + 0.2 * N.y);
#if N_SPOT > 0
    for (int i = 0; i < N_SPOT; ++i) {
        vec3 d = uSpotPos[i].xyz - vWorld;
        float dist = length(d);
        vec3 L = d / max(dist, 1e-4);
        float t = clamp((dot(-L, uSpotDir[i].xyz) - uSpotDir[i].w) / max(uSpotColor[i].w - uSpotDir[i].w, 1e-4), 0.0, 1.0);
        float att = distanceFalloff(dist, uSpotPos[i].w) * t * t * (3.0 - 2.0 * t);
#if SHADOW > 0
        if (i == 0) att *= shadowFactor();  // the shadow caster always comes first
#endif
        c += att * lightTerm(N, V, L, uSpotColor[i].rgb, albedo);
    }
#endif
#if N_POINT > 0
    for (int i = 0; i < N_POINT; ++i) {
        vec3 d = uPointPos[i].xyz - vWorld;
        float dist = length(d);
        c += distanceFalloff(dist, uPointPos[i].w) * lightTerm(N, V, d / max(dist, 1e-4), uPointColor[i], albedo);
    }
#endif
#if N_DIR > 0
    for (int i = 0; i < N_DIR; ++i) c += lightTerm(N, V, -uDirDir[i], uDirColor[i], albedo);
#endif
    c += uEmission;
    c = mix(c, uFogColor, fogAmount(eyeDist));
#if FOG_MODE >= 0
    c += inScatter(vWorld, eyeDist);
#endif
    fragColor = vec4(toDisplay(c), uAlpha);
}
