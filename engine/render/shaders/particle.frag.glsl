
in vec3 vUV;
in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;
uniform int uAdditive;
void main() {
    vec2 q = vUV.xy * 2.0 - 1.0;
    float a = vUV.z > 0.5 ? (1.0 - abs(q.x)) * (1.0 - q.y * q.y) : clamp(1.0 - dot(q, q), 0.0, 1.0);
    a *= a;
    float f = fogAmount(length(uCameraPos - vWorld));
    vec3 c = uAdditive == 1 ? vColor.rgb * (1.0 - f) : mix(vColor.rgb, uFogColor, f);
    fragColor = vec4(toDisplay(c), vColor.a * a);
}
