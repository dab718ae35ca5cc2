
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
#if MODEL
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aTangent;  // w: the bitangent's handedness
out vec2 vUV;
out vec4 vTangent;
#endif
#if SHADOW > 0
uniform mat4 uShadowMatrix;
out vec4 vShadow;
#endif
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = normalize(uNormalMatrix * aNormal);
#if MODEL
    vUV = aUV;
    vTangent = vec4(normalize(mat3(uModel) * aTangent.xyz), aTangent.w);
#endif
#if SHADOW > 0
    // A small push along the normal keeps lit faces from shadowing themselves.
    vShadow = uShadowMatrix * vec4(w.xyz + vNormal * 0.02, 1.0);
#endif
    gl_Position = uViewProj * w;
}
