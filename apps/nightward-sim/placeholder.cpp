// An empty program: main does nothing and returns 0.
int main(){}
